// testres.rc compiled by the build (pm_add_resources) and read back through
// the lookups the window system uses.
#include "res/res.h"
#include "testdefs.h"
#include "testids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one menu item should look like. The submenu is noted only as present or not; its items are
// checked by a further call of ExpectItems.
struct ItemExpect {
    USHORT afStyle;
    USHORT afAttribute;
    USHORT id;
    const char *text;
    bool hasSubmenu;
};

// Compares one level of a menu, in order. The count is checked before the loop, so a missing or
// extra item is reported as such and the indexing stays in range.
void ExpectItems(const RESMENU *menu, const std::vector<ItemExpect> &expected)
{
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->cItems, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const RESMENUITEM &item = menu->aItems[i];
        // Adds the item and menu number to a failure below, which would otherwise show only a line
        // shared by all calls.
        SCOPED_TRACE("item " + std::to_string(i) + " of menu " + std::to_string(menu->id));
        EXPECT_EQ(item.afStyle, expected[i].afStyle);
        EXPECT_EQ(item.afAttribute, expected[i].afAttribute);
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_STREQ(item.pszText, expected[i].text);
        EXPECT_EQ(item.pSubmenu != nullptr, expected[i].hasSubmenu);
        if (item.pSubmenu) {
            // A submenu has no id of its own in the script; it carries the id of the item that
            // opens it.
            EXPECT_EQ(item.pSubmenu->id, item.id);
        }
    }
}

TEST(ResLookup, MenuTreeKeepsOrderStylesAttributesAndSubmenus)
{
    const RESMENU *menu = ResQueryMenu(NULLHANDLE, ID_MAIN);
    // An item that opens a submenu still shows text, so both bits are expected: 0x0010 | 0x0001 is
    // 0x0011.
    const USHORT sub = MIS_SUBMENU | MIS_TEXT;
    ExpectItems(menu, {{sub, 0, IDM_FILE, "~File", true},
                       {sub, 0, IDM_OPTIONS, "~Options", true},
                       {sub | MIS_HELP, 0, IDM_HELP, "~Help", true}});
    // The separator has id 0xFFFF and an empty text, not a null one. The tab before Ctrl+O stays
    // in the text as a single character.
    ExpectItems(menu->aItems[0].pSubmenu, {{MIS_TEXT, 0, IDM_OPEN, "~Open...\tCtrl+O", false},
                                           {MIS_SEPARATOR, 0, 0xFFFF, "", false},
                                           {MIS_TEXT | MIS_BREAK, 0, IDM_EXIT, "E~xit", false}});
    // The attributes are kept apart from the styles: Sort has both, 0x4000 | 0x2000, in
    // afAttribute and plain MIS_TEXT in afStyle.
    const RESMENU *options = menu->aItems[1].pSubmenu;
    ExpectItems(options, {{MIS_TEXT, MIA_CHECKED, IDM_APPEND, "~Append", false},
                          {MIS_TEXT, MIA_DISABLED | MIA_CHECKED, IDM_SORT, "~Sort", false},
                          {sub, 0, IDM_VIEW, "~View", true}});
    ExpectItems(options->aItems[2].pSubmenu, {{MIS_TEXT, 0, IDM_ICONS, "~Icons", false}});
    ExpectItems(menu->aItems[2].pSubmenu, {{MIS_TEXT, 0, IDM_HELPINDEX, "Help ~index", false}});

    // A bitmap item's text names the bitmap resource, and it is no text item.
    ExpectItems(ResQueryMenu(NULLHANDLE, ID_POPUP), {{MIS_TEXT, 0, IDM_HIST1, "1.\tAlt+1", false},
                                                     {MIS_BITMAP, 0, IDM_HIST1 + 1, "#300", false}});
    // Submenus are part of their menu, not resources of their own.
    EXPECT_EQ(ResQueryMenu(NULLHANDLE, IDM_OPTIONS), nullptr);
}

TEST(ResLookup, AcceleratorsCarryKeysCommandsAndFlags)
{
    const RESACCELTABLE *table = ResQueryAccelTable(NULLHANDLE, ID_MAIN);
    ASSERT_NE(table, nullptr);
    // Character keys keep the case they were written in, 'o' beside 'X', and the virtual keys hold
    // their VK_ number. The order is that of the table, since the loop compares by index.
    const RESACCEL expected[] = {
        {AF_CHAR | AF_CONTROL, 'o', IDM_OPEN},
        {AF_CHAR | AF_CONTROL, 'X', IDM_EXIT},
        {AF_VIRTUALKEY | AF_HELP, VK_F1, IDM_HELPINDEX},
        {AF_VIRTUALKEY | AF_SHIFT, VK_DELETE, IDM_DELETE},
        {AF_CHAR | AF_ALT, '1', IDM_HIST1},
        {AF_CHAR | AF_LONEKEY, 'A', IDM_SORT},
    };
    ASSERT_EQ(table->cAccel, std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table->aAccel[i].fs, expected[i].fs);
        EXPECT_EQ(table->aAccel[i].key, expected[i].key);
        EXPECT_EQ(table->aAccel[i].cmd, expected[i].cmd);
    }
}

// A null pointer gives an empty vector, so data that is absent shows up as a failed comparison and
// not as a crash.
std::vector<BYTE> Bytes(const BYTE *p, ULONG cb)
{
    return p ? std::vector<BYTE>(p, p + cb) : std::vector<BYTE>();
}

// Takes ints so that characters, numbers and values such as 0xFF can be mixed in one list; each is
// cut to a single byte.
std::vector<BYTE> Bytes(std::initializer_list<int> values)
{
    std::vector<BYTE> out;
    for (int v : values)
        out.push_back(BYTE(v));
    return out;
}

// The fields in which the controls differ. flCreateFlags is left out because it is expected to be
// 0 for all of them.
struct ControlExpect {
    const char *cls;
    const char *text;
    ULONG id;
    LONG x, y, cx, cy;
    ULONG flStyle;
    ULONG cChildren;
};

TEST(ResLookup, DialogKeepsControlsInScriptOrderWithTheirData)
{
    const RESDLGTEMPLATE *tmpl = ResQueryDialog(NULLHANDLE, ID_DLG);
    ASSERT_NE(tmpl, nullptr);
    const RESDLGITEM *dlg = tmpl->pDialog;
    ASSERT_NE(dlg, nullptr);
    EXPECT_STREQ(dlg->pszClass, WC_FRAME);
    EXPECT_STREQ(dlg->pszText, "Find Files");
    EXPECT_EQ(dlg->id, ULONG(ID_DLG));
    EXPECT_EQ(dlg->x, 10);
    // The script's coordinates are signed; a negative one must survive as it is.
    EXPECT_EQ(dlg->y, -20);
    EXPECT_EQ(dlg->cx, 200);
    EXPECT_EQ(dlg->cy, 120);
    EXPECT_EQ(dlg->flStyle, ULONG(WS_VISIBLE | WS_SAVEBITS));
    EXPECT_EQ(dlg->flCreateFlags, ULONG(FCF_TITLEBAR | FCF_SYSMENU));
    ASSERT_EQ(dlg->cPresParams, 1u);
    EXPECT_EQ(dlg->aPresParams[0].id, ULONG(PP_FONTNAMESIZE));
    // The font name is stored with its closing NUL, which makes seven bytes for six characters.
    EXPECT_EQ(Bytes(dlg->aPresParams[0].ab, dlg->aPresParams[0].cb), Bytes({'8', '.', 'H', 'e', 'l', 'v', 0}));

    const ULONG visibleTab = WS_VISIBLE | WS_TABSTOP;
    // Only direct children are listed: the "MyClass" frame counts as one entry with two children
    // of its own, checked further down. An id of 0xFFFF is the 16-bit form of -1. Defaults are
    // spelled out here, so a control's style is the full value and not just what a script line may
    // add.
    const ControlExpect controls[] = {
        {WC_STATIC, "~Pattern:", 0xFFFF, 5, 100, 50, 8, SS_TEXT | DT_LEFT | DT_TOP | WS_GROUP | WS_VISIBLE, 0},
        {WC_ENTRYFIELD, "", ID_PATTERN, 60, 100, 100, 8, ES_LEFT | ES_MARGIN | visibleTab, 0},
        {WC_STATIC, "Where", 0xFFFF, 5, 40, 190, 50, SS_GROUPBOX | WS_GROUP | WS_VISIBLE, 0},
        {WC_BUTTON, "~Subdirectories", ID_SUBDIRS, 10, 60, 100, 10, BS_AUTOCHECKBOX | visibleTab, 0},
        {WC_SPINBUTTON, "", ID_SPIN, 10, 45, 40, 12, WS_VISIBLE | WS_GROUP | WS_TABSTOP, 0},
        {"MyClass", "Frame", ID_INNER, 0, 0, 50, 30, WS_VISIBLE, 2},
        {WC_STATIC, "#256", 0xFFFF, 170, 100, 0, 0, SS_ICON | WS_VISIBLE, 0},
        {WC_BUTTON, "OK", DID_OK, 5, 5, 40, 14, BS_PUSHBUTTON | BS_DEFAULT | visibleTab, 0},
        {WC_BUTTON, "Cancel", DID_CANCEL, 50, 5, 40, 14, BS_PUSHBUTTON | visibleTab, 0},
    };
    ASSERT_EQ(dlg->cChildren, std::size(controls));
    for (size_t i = 0; i < std::size(controls); ++i) {
        SCOPED_TRACE("control " + std::to_string(i));
        const RESDLGITEM &c = dlg->aChildren[i];
        // Predefined classes are strings as well, such as "#3" for WC_BUTTON, so one string
        // comparison serves them and "MyClass" alike.
        EXPECT_STREQ(c.pszClass, controls[i].cls);
        EXPECT_STREQ(c.pszText, controls[i].text);
        EXPECT_EQ(c.id, controls[i].id);
        EXPECT_EQ(c.x, controls[i].x);
        EXPECT_EQ(c.y, controls[i].y);
        EXPECT_EQ(c.cx, controls[i].cx);
        EXPECT_EQ(c.cy, controls[i].cy);
        EXPECT_EQ(c.flStyle, controls[i].flStyle);
        EXPECT_EQ(c.flCreateFlags, 0u);
        EXPECT_EQ(c.cChildren, controls[i].cChildren);
    }

    // CTLDATA: 24L as 32 bits, plain numbers as 16-bit words, a string with its NUL.
    const RESDLGITEM &spin = dlg->aChildren[4];
    // Numbers are stored low byte first: four bytes for 24, then the words 3, 0xFFFF and 0xFFFE,
    // then "ab" with its NUL, thirteen bytes in all.
    EXPECT_EQ(Bytes(spin.pCtlData, spin.cbCtlData),
              Bytes({24, 0, 0, 0, 3, 0, 0xFF, 0xFF, 0xFE, 0xFF, 'a', 'b', 0}));
    ASSERT_EQ(spin.cPresParams, 2u);
    EXPECT_EQ(spin.aPresParams[0].id, ULONG(PP_FOREGROUNDCOLOR));
    // One 32-bit colour, 0x00FF0000, low byte first.
    EXPECT_EQ(Bytes(spin.aPresParams[0].ab, spin.aPresParams[0].cb), Bytes({0, 0, 0xFF, 0}));
    EXPECT_EQ(spin.aPresParams[1].id, ULONG(PP_BACKGROUNDCOLOR));
    // A parameter may hold several values one after the other: here a 32-bit number followed by
    // the string "x" and its NUL.
    EXPECT_EQ(Bytes(spin.aPresParams[1].ab, spin.aPresParams[1].cb), Bytes({CLR_PALEGRAY, 0, 0, 0, 'x', 0}));
    // A control without such data has a null pointer and a zero count.
    EXPECT_EQ(dlg->aChildren[0].pCtlData, nullptr);
    EXPECT_EQ(dlg->aChildren[0].cPresParams, 0u);

    // Index 5 is the "MyClass" entry of the table above, so reordering that table means changing
    // this index and that of the spin button.
    const RESDLGITEM &inner = dlg->aChildren[5];
    EXPECT_STREQ(inner.aChildren[0].pszClass, WC_BUTTON);
    EXPECT_EQ(inner.aChildren[0].id, ULONG(ID_INNERBTN));
    EXPECT_STREQ(inner.aChildren[1].pszClass, WC_LISTBOX);
    EXPECT_EQ(inner.aChildren[1].flStyle, ULONG(LS_HORZSCROLL | WS_TABSTOP | WS_VISIBLE));
}

// Tables and subtables are looked up separately: ID_MAIN names a subtable, yet asking for a table
// of that id gives null.
TEST(ResLookup, HelpTablesAndSubtables)
{
    const RESHELPTABLE *table = ResQueryHelpTable(NULLHANDLE, ID_HELPTABLE);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->cItems, 2u);
    EXPECT_EQ(table->aItems[0].idWindow, ID_MAIN);
    EXPECT_EQ(table->aItems[0].idSubtable, ID_MAIN);
    EXPECT_EQ(table->aItems[0].idExtPanel, ID_MAIN);
    EXPECT_EQ(table->aItems[1].idWindow, ID_DLG);
    EXPECT_EQ(table->aItems[1].idExtPanel, ID_DLG + 1);

    const RESHELPSUBTABLE *sub = ResQueryHelpSubtable(NULLHANDLE, ID_MAIN);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->cItems, 2u);
    EXPECT_EQ(sub->aItems[0].idItem, IDM_OPEN);
    EXPECT_EQ(sub->aItems[0].idPanel, IDM_OPEN);
    // The item is 651 and its panel 650, so a lookup that simply copied one id into the other
    // would be noticed.
    EXPECT_EQ(sub->aItems[1].idItem, IDM_HIST1 + 1);
    EXPECT_EQ(sub->aItems[1].idPanel, IDM_HIST1);

    // A subtable without items is still found, with a count of 0; null is kept for an id that does
    // not exist.
    const RESHELPSUBTABLE *empty = ResQueryHelpSubtable(NULLHANDLE, ID_DLG);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->cItems, 0u);
    EXPECT_EQ(ResQueryHelpTable(NULLHANDLE, ID_MAIN), nullptr);
}

TEST(ResLookup, StringsKeepEscapesConcatenationAndIncludedScripts)
{
    EXPECT_STREQ(ResQueryString(NULLHANDLE, IDS_TABS), "Tab\there \"quoted\" \\ back?");
    EXPECT_STREQ(ResQueryString(NULLHANDLE, IDS_CONCAT), "concatABC");
    EXPECT_STREQ(ResQueryString(NULLHANDLE, IDS_INCLUDED), "from more.rc");
    // An unknown id gives null, which sets it apart from a string that is empty.
    EXPECT_EQ(ResQueryString(NULLHANDLE, 99), nullptr);
}

TEST(ResLookup, EmbeddedFilesKeepEveryByte)
{
    // The expected file is every byte value upwards, nine awkward characters, then every byte
    // value downwards: 256 + 9 + 256, or 521 bytes.
    std::vector<BYTE> icon;
    for (int i = 0; i < 256; ++i)
        icon.push_back(BYTE(i));
    // These would be misread if written unescaped into a C++ string: a trigraph, a quote, and a
    // backslash followed by digits. The \? keeps this source line itself from forming the
    // trigraph.
    for (char c : std::string("?\?=\"\\0123"))
        icon.push_back(BYTE(c));
    for (int i = 255; i >= 0; --i)
        icon.push_back(BYTE(i));

    const RESBINARY *bin = ResQueryBinary(NULLHANDLE, RT_POINTER, ID_MAIN);
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->type, ULONG(RT_POINTER));
    EXPECT_EQ(Bytes(bin->ab, bin->cb), icon);

    // Named relative to the RCINCLUDEd script's own folder.
    const RESBINARY *bmp = ResQueryBinary(NULLHANDLE, RT_BITMAP, ID_BITMAP);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(Bytes(bmp->ab, bmp->cb), Bytes({'B', 'M', 0, 1}));
    // The id exists as a pointer but not as a bitmap, so the type is part of the key.
    EXPECT_EQ(ResQueryBinary(NULLHANDLE, RT_BITMAP, ID_MAIN), nullptr);
}

TEST(ResLookup, ModulesAreKeptPerHandleAndReplaced)
{
    const HMODULE hmod = 42;
    EXPECT_EQ(ResQueryMenu(hmod, ID_MAIN), nullptr);

    const RESSTRING first[] = {{1, "first"}};
    const RESSTRING second[] = {{2, "second"}};
    // The braces zero every member, so the tables not set below are empty.
    RESMODULE a{}, b{};
    a.aStrings = first;
    a.cStrings = 1;
    b.aStrings = second;
    b.cStrings = 1;
    ResRegisterModule(hmod, &a);
    EXPECT_STREQ(ResQueryString(hmod, 1), "first");
    // Registering again under the same handle replaces the module and does not merge the two:
    // string 1 is gone and only string 2 is found.
    ResRegisterModule(hmod, &b);
    EXPECT_EQ(ResQueryString(hmod, 1), nullptr);
    EXPECT_STREQ(ResQueryString(hmod, 2), "second");
    // A null module removes the entry, so the handle is empty again for whatever test runs next.
    ResRegisterModule(hmod, nullptr);
    EXPECT_EQ(ResQueryString(hmod, 2), nullptr);
    // The program's own module is untouched.
    EXPECT_NE(ResQueryMenu(NULLHANDLE, ID_MAIN), nullptr);
}

} // namespace
