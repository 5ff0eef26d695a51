// HTML for the help window's pages.
#include "hm/pages.h"

namespace pm::hm {

namespace {

// Makes plain text fit for element content and for quoted attributes. One pass over the input
// means that the ampersands it writes are not escaped again. Bytes outside ASCII pass through
// unchanged.
std::string Escape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// PanelOfLink reads this address form back, panel:120 for panel 120, so the two must change
// together.
std::string Link(USHORT panel, std::string_view text)
{
    return "<a href=\"panel:" + std::to_string(panel) + "\">" + Escape(text) + "</a>";
}

// Each span's text is escaped here, so the result is finished HTML and must not be escaped again.
std::string InlineHtml(const InlineText &text)
{
    std::string out;
    for (const Span &s : text) {
        switch (s.kind) {
        case SpanKind::Text: out += Escape(s.text); break;
        case SpanKind::Emphasis: out += "<em>" + Escape(s.text) + "</em>"; break;
        case SpanKind::Strong: out += "<strong>" + Escape(s.text) + "</strong>"; break;
        case SpanKind::Link: out += Link(s.target, s.text); break;
        }
    }
    return out;
}

// The heading is plain text and is escaped here; the body goes in as it is, so callers must have
// escaped any text in it. A panel of 0 marks a page that is not a library panel.
Page MakePage(std::string heading, const std::string &body, USHORT panel = 0)
{
    // Must be built before the next line moves the heading away.
    std::string html = "<html><body><h1>" + Escape(heading) + "</h1>" + body + "</body></html>";
    return Page{std::move(heading), std::move(html), panel};
}

} // namespace

Page PanelPage(const HelpLibrary &library, const Panel &panel, bool showPanelId)
{
    std::string body;
    for (const Block &b : panel.body) {
        switch (b.kind) {
        case BlockKind::Paragraph:
            // A paragraph keeps its text in the first item, so items must not be empty here.
            body += "<p>" + InlineHtml(b.items.front()) + "</p>";
            break;
        case BlockKind::BulletList:
        case BlockKind::NumberedList: {
            const char *tag = b.kind == BlockKind::BulletList ? "ul" : "ol";
            body += std::string("<") + tag + ">";
            for (const InlineText &item : b.items)
                body += "<li>" + InlineHtml(item) + "</li>";
            body += std::string("</") + tag + ">";
            break;
        }
        }
    }
    // With ids shown, panel 12 titled Printing gets the heading "12: Printing".
    std::string heading = showPanelId ? std::to_string(panel.id) + ": " + panel.title : panel.title;
    return MakePage(std::move(heading), body, panel.id);
}

Page IndexPage(const HelpLibrary &library)
{
    std::string body = "<ul>";
    // Entries appear in the order the library holds them; nothing is sorted here.
    for (const IndexEntry &e : library.index)
        body += "<li>" + Link(e.panel, e.text) + "</li>";
    body += "</ul>";
    return MakePage("Index", body);
}

// Lists the panels in library order, for a library that names no contents panel.
Page ContentsPage(const HelpLibrary &library)
{
    std::string body = "<ul>";
    for (const Panel &p : library.panels)
        body += "<li>" + Link(p.id, p.title) + "</li>";
    body += "</ul>";
    return MakePage("Contents", body);
}

Page BuiltInUsingHelpPage()
{
    return MakePage("Using help",
                    "<p>The help window shows one help panel at a time. Underlined words are links: "
                    "click one to go to the panel it names.</p>"
                    "<ul>"
                    "<li><strong>Back</strong> returns to the panel you saw before this one.</li>"
                    "<li><strong>Contents</strong> lists the panels of this help.</li>"
                    "<li><strong>Index</strong> lists every topic alphabetically; click a topic to read it.</li>"
                    "<li><strong>Using help</strong> shows this page.</li>"
                    "</ul>"
                    "<p>In the program, press F1 or choose a <strong>Help</strong> button to get help for the "
                    "window, field or menu item you are in. Close the help window when you are done; it "
                    "comes back where you left it the next time you ask for help.</p>");
}

// The message is plain text and can hold a panel name passed in by the application, hence the
// escaping.
Page ErrorPage(const std::string &heading, const std::string &message)
{
    return MakePage(heading, "<p>" + Escape(message) + "</p>");
}

// The reverse of Link. 0 means that the address does not name a panel.
USHORT PanelOfLink(std::string_view href)
{
    constexpr std::string_view scheme = "panel:";
    // substr stops at the end of a shorter address, so that simply fails to match.
    if (href.substr(0, scheme.size()) != scheme)
        return 0;
    std::string_view digits = href.substr(scheme.size());
    // Five digits are enough for 65535 and keep the sum below 100000, so it cannot overflow.
    if (digits.empty() || digits.size() > 5)
        return 0;
    ULONG v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + ULONG(c - '0');
    }
    // Five digits can still be too large for an id: panel:70000 gives 0.
    return v <= 0xffff ? USHORT(v) : 0;
}

} // namespace pm::hm
