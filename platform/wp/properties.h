// Inside the Workplace: the properties notebook of a file or folder, a Qt
// window of the platform's own (a file's settings view). Pages: General
// (name, folder, size, dates, owner, permissions), Annotations (Subject,
// Key phrases and Comments as DosQueryAnnotations reads them, read-only)
// and Type (the MIME type and the application that opens it).
#pragma once

#include <string>

namespace pm::wp {

// Opens a notebook, not modal, for the file at linuxPath shown under
// driveForm; one notebook per file: a second request raises the first.
// Runs on the window-system thread whatever the caller's; false when the
// window system has not started or the file is gone.
bool ShowProperties(const std::string &linuxPath, const std::string &driveForm);

} // namespace pm::wp
