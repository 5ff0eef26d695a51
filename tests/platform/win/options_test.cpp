// The window system's own command-line options: taken out of the program's
// arguments and applied when the window system starts. Each test runs in a
// process of its own, so the Qt application is made here, from the options.
#include "os2.h"

#include "dos/drives.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The words left for the program after the options are taken.
std::vector<std::string> Left(std::vector<std::string> words)
{
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = int(words.size());
    WinTakeSystemOptions(&argc, argv.data());
    EXPECT_EQ(argv[size_t(argc)], nullptr);
    return std::vector<std::string>(argv.begin(), argv.begin() + argc);
}

TEST(SystemOptions, QtsOptionsAreTakenAndTheProgramKeepsTheRestInOrder)
{
    using W = std::vector<std::string>;
    const struct {
        W words;
        W left;
    } cases[] = {
        {{"q", "-style", "fusion", "a.twk"}, {"q", "a.twk"}},
        {{"q", "a.twk", "--reverse", "b.twk"}, {"q", "a.twk", "b.twk"}},
        {{"q", "-stylesheet=x.qss", "-qwindowgeometry", "640x480", "-h"}, {"q", "-h"}},
        {{"q", "--platform", "offscreen", "--bogus"}, {"q", "--bogus"}},
        // After "--" nothing is an option; a value-less option is left for
        // the program to refuse; "-" is a word.
        {{"q", "--", "-reverse"}, {"q", "--", "-reverse"}},
        {{"q", "-style"}, {"q", "-style"}},
        {{"q", "-", "-stylesheetx"}, {"q", "-", "-stylesheetx"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Left(c.words), c.left) << c.words[1];
}

TEST(SystemOptions, TakenOptionsReachQtWhenTheWindowSystemStarts)
{
    // The platform named as an option is a display of its own.
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Start-up gives an existing Linux path in drive form; Qt takes the
    // style sheet's path as it was given.
    std::string sheet = testing::TempDir() + "options_test.qss";
    std::ofstream(sheet) << "QWidget { color: red; }\n";
    std::string driveForm = "Z:\\sheet.qss";
    pm::dos::RememberTranslatedArgument(sheet.c_str(), driveForm.c_str());
    EXPECT_EQ(Left({"q", "-platform", "offscreen", "-reverse", "-stylesheet", driveForm, "list.twk"}),
              (std::vector<std::string>{"q", "list.twk"}));
    ASSERT_NE(WinInitialize(0), NULLHANDLE);
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    // -reverse is taken, but the windows stay left to right: mirrored
    // widgets at the program's own left-to-right positions would read
    // their texts backwards.
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    QWidget widget;
    EXPECT_FALSE(widget.isRightToLeft());
    EXPECT_TRUE(qApp->styleSheet().contains(QString::fromStdString(sheet))) << qApp->styleSheet().toStdString();
}

} // namespace
