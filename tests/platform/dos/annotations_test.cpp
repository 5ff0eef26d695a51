// Annotations: the stored values decoded byte for byte, the desktop's copy
// of a text, which store a reading shows, and the Dos calls over a file.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <string>

#include "dos/annotations.h"
#include "dos/dos.h"
#include "platform/dos/rootfixture.h"

namespace {

using pm::dos::AnnotationForm;
using pm::dos::DecodeAnnotation;
using Bytes = std::string;

// Builds a single text value: a type word, a length word, then the text without a closing zero.
// Words are stored low byte first, so the nine bytes of "A subject" follow the head FD FF 09 00.
Bytes AsciiValue(const std::string &text)
{
    return Bytes{char(0xFD), char(0xFF), char(text.size()), char(text.size() >> 8)} + text;
}

// Builds a value of several entries. Its head is six bytes: the type word, a zero word and the
// number of entries. Each entry then has its own type word, length word and text, which lets a
// test mix types or make the count disagree with the entries.
Bytes MvmtValue(const std::vector<std::pair<USHORT, std::string>> &entries)
{
    Bytes v = {char(0xDF), char(0xFF), 0, 0, char(entries.size()), char(entries.size() >> 8)};
    for (const auto &[type, text] : entries)
        v += Bytes{char(type), char(type >> 8), char(text.size()), char(text.size() >> 8)} + text;
    return v;
}

// Damaged values must give the text that is really there and never read past the end, whatever
// their length and count words claim.
TEST(AnnotationValue, DecodesOnlyTheValuesOwnBytes)
{
    const USHORT other = EAT_BINARY;
    Bytes cutAscii = AsciiValue("subject");
    cutAscii.resize(7); // the length word says 7 bytes, 3 are there
    Bytes cutEntry = MvmtValue({{EAT_ASCII, "one"}, {EAT_ASCII, "second"}});
    // Takes four of the six bytes of "second" away while its length word still says 6, so that the
    // decoder has to stop after "se".
    cutEntry.resize(cutEntry.size() - 4);
    Bytes countTooHigh = MvmtValue({{EAT_ASCII, "a"}, {EAT_ASCII, "b"}});
    // Byte 4 is the low byte of the entry count. It claims nine entries where two exist; the next
    // value claims one, and then the second entry is not read.
    countTooHigh[4] = 9;
    Bytes countLow = MvmtValue({{EAT_ASCII, "a"}, {EAT_ASCII, "b"}});
    countLow[4] = 1;
    const AnnotationForm ascii = AnnotationForm::Ascii, mvmt = AnnotationForm::Mvmt,
                         tags = AnnotationForm::DesktopTags, comment = AnnotationForm::DesktopComment;
    // Entries are joined by a line feed alone, so a carriage return at the end of an entry
    // completes the pair: "first\r" and "second" give "first\r\nsecond". Desktop tags are split at
    // commas, trimmed of blanks, and empty ones are dropped.
    struct Case {
        const char *what;
        Bytes value;
        AnnotationForm form;
        std::string text;
    } cases[] = {
        {"ascii", AsciiValue("A subject"), ascii, "A subject"},
        {"ascii of length 0", AsciiValue(""), ascii, ""},
        {"ascii type word not examined", {0x00, 0x00, 3, 0, 'a', 'b', 'c'}, ascii, "abc"},
        {"ascii cut short", cutAscii, ascii, "sub"},
        {"ascii shorter than its head", {char(0xFD), char(0xFF), 5}, ascii, ""},
        {"mvmt joined by line feeds", MvmtValue({{EAT_ASCII, "first\r"}, {EAT_ASCII, "second"}}), mvmt,
         "first\r\nsecond"},
        {"mvmt one empty entry", MvmtValue({{EAT_ASCII, ""}}), mvmt, ""},
        {"mvmt stops at another type", MvmtValue({{EAT_ASCII, "kept"}, {other, "dropped"}, {EAT_ASCII, "no"}}),
         mvmt, "kept"},
        {"mvmt first entry of another type", MvmtValue({{other, "x"}}), mvmt, ""},
        {"mvmt entry cut short", cutEntry, mvmt, "one\nse"},
        {"mvmt count above the entries there", countTooHigh, mvmt, "a\nb"},
        {"mvmt count below the entries there", countLow, mvmt, "a"},
        {"mvmt head only", {char(0xDF), char(0xFF), 0, 0, 2}, mvmt, ""},
        {"mvmt entry head cut", {char(0xDF), char(0xFF), 0, 0, 1, 0, char(0xFD), char(0xFF), 4}, mvmt, ""},
        {"desktop comment as it is", "two\nlines\n", comment, "two\nlines\n"},
        {"desktop tags one a line", " red, blue,,green ,", tags, "red\nblue\ngreen"},
        {"desktop tags all blank", " , ,", tags, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeAnnotation(c.value, c.form), c.text) << c.what;
}

TEST(AnnotationValue, DesktopCopiesTakeTheLinesAsTheEntriesAre)
{
    // One carriage return before a line feed goes away and a line end at the close is dropped.
    // Blank lines in the middle vanish, so one, two blank lines and three give two lines; an empty
    // first line stays in the comment but makes no tag. Of two carriage returns before a line
    // feed, one is kept.
    struct Case {
        const char *text;
        const char *comment;
        const char *tags;
    } cases[] = {
        {"", "", ""},
        {"one", "one", "one"},
        {"one\r\ntwo", "one\ntwo", "one,two"},
        {"one\r\n\r\n\r\nthree\r\n", "one\nthree", "one,three"},
        {"\r\nlead", "\nlead", "lead"},
        {"lf\nonly\n", "lf\nonly", "lf,only"},
        {"cr\r\r\nkept", "cr\r\nkept", "cr\r,kept"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pm::dos::DesktopCopy(c.text, false), c.comment) << c.text;
        EXPECT_EQ(pm::dos::DesktopCopy(c.text, true), c.tags) << c.text;
    }
}

// The desktop's text wins only if it differs from the copy that the annotation itself would
// produce; that is how an edit made on the desktop is noticed.
TEST(AnnotationValue, ADesktopCopyIsShownWhenItIsNotTheAnnotationsOwn)
{
    const Bytes comments = MvmtValue({{EAT_ASCII, "first\r"}, {EAT_ASCII, "second"}});
    const Bytes keys = MvmtValue({{EAT_ASCII, "a\r"}, {EAT_ASCII, "b"}});
    // The comparison is exact: "a,b" is the copy of the stored key phrases, so their own text with
    // its carriage return is shown, while "a, b" counts as edited and is shown as "a\nb". An empty
    // copy counts as an edit too and hides the stored comment.
    struct Case {
        const char *what;
        pm::dos::EaList eas;
        std::string comments, keyPhrases;
    } cases[] = {
        {"annotations alone", {{".COMMENTS", comments}, {".KEYPHRASES", keys}}, "first\r\nsecond", "a\r\nb"},
        {"with their own copies",
         {{".COMMENTS", comments}, {"xdg.comment", "first\nsecond"}, {".KEYPHRASES", keys}, {"xdg.tags", "a,b"}},
         "first\r\nsecond", "a\r\nb"},
        {"copies changed since",
         {{".COMMENTS", comments}, {"xdg.comment", "edited"}, {".KEYPHRASES", keys}, {"xdg.tags", "a, b"}},
         "edited", "a\nb"},
        {"a copy emptied since", {{".COMMENTS", comments}, {"xdg.comment", ""}}, "", ""},
        {"copies alone", {{"xdg.comment", "only\nhere"}, {"xdg.tags", "x,y"}}, "only\nhere", "x\ny"},
        {"names are case-sensitive", {{".comments", comments}, {"XDG.TAGS", "x"}}, "", ""},
    };
    for (const Case &c : cases) {
        pm::dos::Annotations read = pm::dos::AnnotationsOf(c.eas);
        EXPECT_EQ(read.comments, c.comments) << c.what;
        EXPECT_EQ(read.keyPhrases, c.keyPhrases) << c.what;
    }
}

using DosAnnotations = testroot::RootTest;

TEST_F(DosAnnotations, AFileThatCannotBeReadLeavesTheTextsAsTheyWere)
{
    // The texts are set beforehand so that a failing call that replaced or cleared any of the
    // three pointers would show.
    PSZ apsz[3];
    for (PSZ &psz : apsz)
        psz = strdup("before");
    EXPECT_EQ(DosQueryAnnotations("C:\\missing.txt", &apsz[0], &apsz[1], &apsz[2]), ERROR_FILE_NOT_FOUND);
    for (PSZ psz : apsz) {
        EXPECT_STREQ(psz, "before");
        free(psz);
    }
}

TEST_F(DosAnnotations, TheSubjectHasNoDesktopCopy)
{
    testroot::WriteFile(root.c + "/f.txt", "x");
    // A subject is accepted without an error but writes nothing; the list of attributes below
    // holds the tags alone.
    EXPECT_EQ(DosSetDesktopCopy("C:\\f.txt", EA_SUBJECT, "subject"), NO_ERROR);
    EXPECT_EQ(DosSetDesktopCopy("C:\\f.txt", EA_KEYPHRASES, "a\r\nb"), NO_ERROR);
    char names[256];
    ssize_t cb = listxattr((root.c + "/f.txt").c_str(), names, sizeof names);
    // listxattr ends each name with a zero byte, so the expected string is 13 characters and the
    // zero, and needs its length of 14 given. A failed call gives a negative count, which becomes
    // an empty string and fails the comparison.
    EXPECT_EQ(std::string(names, size_t(cb > 0 ? cb : 0)), std::string("user.xdg.tags\0", 14));
}

} // namespace
