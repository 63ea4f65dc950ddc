/*
 * Scans the registration source and the README as plain text and checks that they agree on which
 * handler serves which message. The first test ties the scan to the running panel by comparing the
 * names it finds with those registered after initialization. The second relies on that scan and
 * checks the README against it in both directions, including that the named file really defines
 * the handler.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "panel/PanelTestSupport.h"
#include "utils/StringUtils.h"

// The README's table of message handlers is what a newcomer reads to find the
// code behind a message; it must say what the registration does.
namespace {

// A file that cannot be opened gives an empty string and no error, so it shows up later as a scan
// without matches.
std::string readSourceFile(const std::string& relativePath) {
    std::ifstream in(std::string(QUILLBAY_SOURCE_DIR) + "/" + relativePath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Message name to handler, as the registration's source names them.
std::map<std::string, std::string> registrationInSource() {
    const std::string source = readSourceFile("src/panel/PanelInitialization.cpp");
    // Accepts both the Payload and the Request form of the call, and the arguments may be split
    // over lines. A registration written in another shape is skipped here, which the first test
    // reveals as a missing name.
    const std::regex registration(
        R"re(Register(?:Payload|Request)Handler\(\s*L"([^"]+)",\s*&P::(\w+)\))re");
    std::map<std::string, std::string> handlers;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), registration);
         it != std::sregex_iterator(); ++it) {
        // If a name is registered twice, the later handler replaces the earlier one.
        handlers[(*it)[1]] = (*it)[2];
    }
    return handlers;
}

struct DocumentedHandler {
    std::string handler;
    std::string file;
};

// The rows of the README's handler table: | "name" | `Handler` | `file` |
std::map<std::string, DocumentedHandler> tableInReadme() {
    const std::string readme = readSourceFile("README.md");
    // Only rows with a quoted name and two cells in backticks match, so the table's heading and
    // separator lines drop out.
    const std::regex row(R"re(\|\s*"([^"]+)"\s*\|\s*`(\w+)`\s*\|\s*`([^`]+)`\s*\|)re");
    std::map<std::string, DocumentedHandler> rows;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), row);
         it != std::sregex_iterator(); ++it) {
        rows[(*it)[1]] = {(*it)[2], (*it)[3]};
    }
    return rows;
}

class HandlerTableDocumentationTest : public panel_test::PanelTest {};

TEST_F(HandlerTableDocumentationTest, SourceReadingSeesEveryRegisteredName) {
    ASSERT_EQ(initialize(), 1);
    std::set<std::string> registered;
    for (const auto& [name, map] : panel_test::registeredMessages()) {
        registered.insert(StringUtils::toUTF8String(name));
    }
    std::set<std::string> read;
    for (const auto& [name, handler] : registrationInSource()) read.insert(name);
    EXPECT_EQ(read, registered);
}

TEST_F(HandlerTableDocumentationTest, ReadmeTableNamesEveryHandlerAndTheFileThatDefinesIt) {
    const std::map<std::string, std::string> registered = registrationInSource();
    // Without this, a failed scan would leave the loop below with nothing to check.
    ASSERT_FALSE(registered.empty());
    const std::map<std::string, DocumentedHandler> documented = tableInReadme();
    for (const auto& [name, handler] : registered) {
        const auto row = documented.find(name);
        if (row == documented.end()) {
            ADD_FAILURE() << "the README's handler table lacks \"" << name << "\" (" << handler
                          << ")";
            continue;
        }
        EXPECT_EQ(row->second.handler, handler) << "for \"" << name << "\"";
        EXPECT_TRUE(row->second.file.starts_with("src/handlers/")) << row->second.file;
        // Asking for HandlerResult& as the first parameter keeps a mere mention of the handler
        // from counting as its definition. The name consists of word characters only, so it needs
        // no escaping.
        const std::regex definition("QuillbayBLMessageProcessor::" + handler +
                                    R"re(\(\s*HandlerResult&)re");
        EXPECT_TRUE(std::regex_search(readSourceFile(row->second.file), definition))
            << row->second.file << " does not define " << handler;
    }
    // The reverse direction finds rows left behind after a registration was removed or renamed.
    for (const auto& [name, row] : documented) {
        EXPECT_TRUE(registered.contains(name))
            << "the README lists \"" << name << "\", which nothing registers";
    }
}

}  // namespace
