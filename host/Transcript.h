#pragma once

// The readable account of a conversation between the hub and the module,
// with every secret masked. Safe to use from many threads; each event is
// written whole.

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "host/HubRecords.h"

namespace hub {

// UTF-8 for printing.
std::string printable(const std::wstring& text);

class Transcript {
  public:
    // Where to write (nullptr: nowhere) and the lowest log level shown.
    void setOutput(std::ostream* out, int minLogLevel);
    bool enabled();
    // Payloads and replies longer than this are cut in what is printed
    // (0: printed whole).
    void setPayloadLimit(std::size_t characters);

    // Remembers the secret values of a text, so they are masked wherever
    // they turn up later.
    void learnSecrets(const std::wstring& text);
    std::wstring mask(const std::wstring& text);

    // depth: how many deliveries are in progress on the thread.
    void incoming(const MessageRecord& message, Origin origin, int thread, int depth);
    void delivered(const Delivered& delivery, int depth);
    void sent(const SentMessage& sent, int depth);
    void answered(const SentMessage& sent, int depth);
    void log(const LogLine& line, int depth);
    void line(const std::string& text);
    // Writes to another stream under the same lock, so that text of the
    // caller's and events from other threads do not interleave on it.
    void print(std::ostream& out, const std::string& text);

    // One-line descriptions, masked, for test failure messages.
    std::string describe(const MessageRecord& message);
    std::string describe(const SentMessage& sent);
    std::string describe(const LogLine& line);

  private:
    std::string prefix(int thread, int depth);
    std::string quoted(const std::wstring& text);
    void write(const std::string& text);

    std::mutex mutex_;
    std::ostream* out_ = nullptr;
    int minLogLevel_ = 0;
    std::size_t payloadLimit_ = 0;
    int firstThread_ = 0;
    std::vector<std::wstring> secrets_;
};

}  // namespace hub
