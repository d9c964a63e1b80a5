// The one description of the commands (help and manual page) and the commands velview-cli
// really has stay the same list.
#include <gtest/gtest.h>

#include <set>

#include "cli/command_help.h"
#include "test_support.h"

namespace velview {
namespace {

std::string FirstWord(const std::string& s) { return s.substr(0, s.find(' ')); }

TEST(CliHelp, DescribesEveryCommandTheProgramDispatches) {
    std::set<std::string> described;
    for (const cli::CommandHelp& c : cli::CommandHelps())
        for (const char* u : c.usage)
            if (*u != ' ') described.insert(FirstWord(u));  // not a continued line
    // The dispatch in main.cpp names each command once as `command == "NAME"`.
    const std::string main = test::ReadBytes(std::filesystem::path(VELVIEW_SOURCE_DIR) / "src" / "cli" / "main.cpp");
    std::set<std::string> dispatched;
    const std::string head = "command == \"";
    for (std::size_t at = main.find(head); at != std::string::npos; at = main.find(head, at + 1)) {
        const std::size_t from = at + head.size();
        dispatched.insert(main.substr(from, main.find('"', from) - from));
    }
    ASSERT_FALSE(dispatched.empty());
    for (const std::string& d : dispatched) EXPECT_TRUE(described.count(d)) << d << " is not in the help";
    // And nothing is described that the program would call unknown.
    test::ScratchDir dir;
    for (const std::string& d : described) {
        if (d == "help") continue;
        EXPECT_TRUE(dispatched.count(d)) << d << " is described but not dispatched";
        const auto r = test::RunCliIn(dir, {d});
        EXPECT_EQ(r.err.find("unknown command"), std::string::npos) << d;
    }
}

TEST(CliHelp, HelpAndManualPageComeFromTheSameTable) {
    test::ScratchDir dir;
    const auto r = test::RunCliIn(dir, {"help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, cli::UsageText());
    const std::string man = cli::ManualPage("9.9");
    for (const cli::CommandHelp& c : cli::CommandHelps()) {
        for (const char* u : c.usage) EXPECT_NE(r.out.find(u), std::string::npos) << u;
        for (const cli::OptionHelp& o : c.options) {
            // Options are written with roff's minus signs.
            std::string name;
            for (const char* ch = o.name; *ch; ++ch) name += *ch == '-' ? std::string("\\-") : std::string(1, *ch);
            EXPECT_NE(man.find(name), std::string::npos) << o.name;
        }
    }
    EXPECT_NE(man.find(".SH EXIT STATUS"), std::string::npos);
    // No line of the page may start with a control character that is not a request.
    for (std::size_t at = 0; at < man.size(); at = man.find('\n', at) + 1) {
        if (man[at] == '\'') ADD_FAILURE() << man.substr(at, 40);
        if (man.find('\n', at) == std::string::npos) break;
    }
}

}  // namespace
}  // namespace velview
