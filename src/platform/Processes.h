#pragma once

#include <string>
#include <vector>

namespace platform {

// One open descriptor of one process.
struct HandleEntry {
    int processId;
    int handle;  // the descriptor number within its owner
};
using SystemHandleList = std::vector<HandleEntry>;

// Every descriptor of every process this one may inspect. False only when the
// process table itself cannot be read; processes that refuse inspection, or
// end while they are listed, are left out.
bool querySystemHandles(SystemHandleList& out);

// Resolves a descriptor, in its owner's own descriptor table, to the file or
// folder it refers to. False for anything else (sockets, pipes, ...), for an
// owner that is gone or refuses inspection, and for a path too long to read.
// This process's own table never stands in for another's: the same number
// there names an unrelated file.
using HandlePathFunction = bool (*)(const HandleEntry& entry, std::string& path);
bool resolveHandlePath(const HandleEntry& entry, std::string& path);
// The resolver in force (resolveHandlePath unless a test replaced it).
HandlePathFunction handlePathFunction();
// Replaces the resolver; nullptr restores resolveHandlePath.
void setHandlePathFunction(HandlePathFunction function);

// The ids of the running processes, in the order the process table gives.
std::vector<int> listProcessIds();
// The full path of a process's executable; false when it cannot be read.
bool processImagePath(int processId, std::string& path);
// The files mapped into a process (its executable and shared libraries),
// each once, in the order they were first mapped; false when the process
// cannot be inspected.
bool listProcessModules(int processId, std::vector<std::string>& modules);
int currentProcessId();

// Reads the process table from another folder laid out as /proc; an empty
// root restores /proc. For tests.
void setProcessTableRoot(const std::string& root);

}  // namespace platform
