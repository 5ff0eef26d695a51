// Fuzz entry point of the resource compiler: arbitrary bytes as a script
// (which may #include a small header and embed a small file), compiled and,
// when valid, written out as C++.
#include "rc.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The header and the embedded file stay; only the script changes.
    static pm::rc::MemoryReader &reader = *[] {
        auto *r = new pm::rc::MemoryReader;
        r->Add("defs.h", "#pragma once\n#define MIS_TEXT 1\n#define MIS_SEPARATOR 4\n#define MIS_SUBMENU 0x10\n"
                        "#define MIA_CHECKED 0x2000\n#define AF_CHAR 1\n#define AF_VIRTUALKEY 2\n"
                        "#define AF_CONTROL 0x10\n#define AF_ALT 0x20\n#define WC_FRAME \"#1\"\n"
                        "#define WC_STATIC \"#5\"\n#define WC_BUTTON \"#3\"\n#define WS_VISIBLE 0x80000000L\n"
                        "#define WS_SAVEBITS 0x04000000L\n#define FS_DLGBORDER 0x80L\n#define WS_GROUP 0x10000L\n"
                        "#define WS_TABSTOP 0x20000L\n#define SS_TEXT 1\n#define DT_LEFT 0\n#define DT_TOP 0\n"
                        "#define BS_PUSHBUTTON 0\n#define BS_DEFAULT 0x400\n#define PP_FONTNAMESIZE 15\n");
        r->Add("pic.ico", std::string("\0\1\2\"\\?", 6));
        return r;
    }();
    reader.Add("fuzz.rc", std::string(reinterpret_cast<const char *>(data), size));
    pm::rc::Options options;
    pm::rc::CompileResult result = pm::rc::CompileScript("fuzz.rc", options, reader);
    if (result.script) {
        std::string cpp = pm::rc::EmitCpp(*result.script, "fuzz.rc");
        std::string dep = pm::rc::DepfileText("out.cpp", result.script->dependencies);
        if (cpp.empty() || dep.empty())
            __builtin_trap();
    } else if (result.error.message.empty()) {
        __builtin_trap(); // every failure says what is wrong
    }
    return 0;
}
