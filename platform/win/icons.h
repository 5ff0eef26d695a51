// Pointer and icon handles: system pointers, icons loaded from resources or
// files, and the Qt icon or cursor behind each handle. Thread-safe.
#pragma once

#include "os2def.h"

#include <QCursor>
#include <QIcon>

namespace pm::win {

// Registers an icon and returns its new handle.
HPOINTER NewIconHandle(const QIcon &icon);
// The icon of a handle; a null icon for NULLHANDLE or an unknown handle.
QIcon IconFromHandle(HPOINTER hptr);
// The Qt cursor a pointer handle shows.
QCursor CursorFromHandle(HPOINTER hptr);

} // namespace pm::win
