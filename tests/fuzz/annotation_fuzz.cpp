// The decoding of annotation values over any bytes, in every form (EAT_ASCII,
// EAT_MVMT, a desktop comment, desktop tags): it must never read past the
// value, and what it gives can be no longer than the value's text with one
// line feed between entries. The desktop copy of what it gives is no
// longer than that text either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "dos/annotations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using pm::dos::AnnotationForm;
    if (size > 0xFFFF)
        return 0; // no EA value is longer
    std::string_view value(reinterpret_cast<const char *>(data), size);
    for (AnnotationForm form : {AnnotationForm::Ascii, AnnotationForm::Mvmt, AnnotationForm::DesktopComment,
                                AnnotationForm::DesktopTags}) {
        std::string text = pm::dos::DecodeAnnotation(value, form);
        size_t head = form == AnnotationForm::Ascii ? 4 : form == AnnotationForm::Mvmt ? 6 : 0;
        if (size < head ? !text.empty() : text.size() > size - head)
            abort();
        for (bool tags : {false, true})
            if (pm::dos::DesktopCopy(text, tags).size() > text.size())
                abort();
    }
    return 0;
}
