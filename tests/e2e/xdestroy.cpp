// Another X client that destroys a window it does not own, as a script or a
// window-killing tool may: xdestroy WINDOW-ID. Exits 1 when the server
// refuses, 2 when there is no display.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: xdestroy WINDOW-ID\n");
        return 2;
    }
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                             xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        std::fprintf(stderr, "xdestroy: cannot open the display\n");
        return 2;
    }
    auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(connection.get(), xcb_destroy_window_checked(connection.get(), window)), std::free);
    if (error) {
        std::fprintf(stderr, "xdestroy: the server refused (error %d)\n", error->error_code);
        return 1;
    }
    return 0;
}
