// Annotations as stored values and as texts: the decoding of the annotation
// EAs and of the desktop's copies (dos.h says what each holds), the copy a
// text is given for the desktop, and the rule that picks, for each
// annotation, the store whose text is shown. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "dos/eas.h"

namespace pm::dos {

enum class AnnotationForm {
    Ascii,          // EAT_ASCII: the type word is not examined
    Mvmt,           // EAT_MVMT: its EAT_ASCII entries joined by line feeds
    DesktopComment, // the text's bytes as they are
    DesktopTags,    // comma-separated, each trimmed of blanks, one a line
};

// The text of a stored value; never reads past the value's end, and an
// EAT_MVMT value ends at its first entry of another type.
std::string DecodeAnnotation(std::string_view value, AnnotationForm form);

// The desktop's copy of a multi-line text whose lines end in LF or CR LF,
// split into lines as the EAT_MVMT value is: the lines joined by line feeds
// for the comment, or the non-empty ones by commas for the tags.
std::string DesktopCopy(std::string_view text, bool tags);

struct Annotations {
    std::string subject;
    std::string comments;
    std::string keyPhrases;
};

// The annotations that a file's EAs hold. A desktop copy that differs from
// the copy of its annotation's text was written by another program after
// the annotation: it is the one shown, as it is where the EA is missing.
Annotations AnnotationsOf(const EaList &eas);

} // namespace pm::dos
