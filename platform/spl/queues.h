// What the spooler knows of one queue beyond its PRQINFO3: where jobs go
// and what paper the printer takes. Used by the device contexts.
// Thread-safety: free functions without shared state; libcups connections
// are made per call.
#pragma once

#include "spl/spl.h"

#include <string>
#include <vector>

namespace pm::spl {

// A paper size the printer offers, with its printable area, in hundredths
// of a millimetre (CUPS's unit).
struct Media {
    std::string name; // PWG name, "iso_a4_210x297mm"
    int width = 0, length = 0;
    int left = 0, bottom = 0, right = 0, top = 0; // unprintable margins
};

struct Queue {
    std::string name;
    std::string comment;
    std::string driver;  // "driver.device"
    bool builtin = false;
    bool isDefault = false;
    bool duplex = false;
    std::string defaultMedia;
    std::vector<Media> media;
};

// Every queue: the CUPS destinations in their order, then the built-in one.
std::vector<Queue> ListQueues();
// The same without papers and two-sided printing, which are asked of each
// printer (the built-in queue still has them).
std::vector<Queue> ListQueuesQuickly();
// The queue of that name, with its media; false when there is none.
bool FindQueue(const std::string &name, Queue *queue);
// The default driver data of a queue: one copy, portrait, simplex, and the
// queue's default paper, or an empty form (the printer's default paper)
// when it is not known.
DRIVDATA DefaultDriverData(const Queue &queue);
// Whether driver data that a program hands in can be used: this layout's
// size and version, and both strings ended within their fields.
bool UsableDriverData(const DRIVDATA *d);
// The paper of a job: the driver data's form (none: the queue's default)
// where the printer has it, else a standard size of that name, else the
// locale's paper.
Media FormOf(const Queue &q, const DRIVDATA &d);
// The paper of the locale, as a PWG name.
std::string LocalePaper();
// Looks up a PWG media name in the standard sizes; false when unknown.
bool StandardMedia(const std::string &name, Media *media);

// The folder of the root that the built-in queue writes into (created).
std::string PdfFolder();
// The file the built-in queue names a document of that title by: the
// title, made fit for a file name, with ".pdf" in PdfFolder() (when that
// name is taken, SubmitJob numbers it).
std::string PdfFileFor(const std::string &title);
// Where a print server's queue writes its print file: $TMPDIR, else /tmp.
std::string SpoolFolder();

// What became of a document handed to a queue.
struct Submitted {
    int job = 0;       // the job id (1 for the built-in queue); 0 when refused
    std::string file;  // the built-in queue's PDF file
    std::string error; // why it was refused, in words
};

// Hands a finished PDF to the queue: the built-in queue moves it into its
// folder under a free name made from the title; a CUPS queue prints it
// with the job properties as options and the title as the name of the job
// and of its document. The file at pdfPath is gone afterwards either way.
Submitted SubmitJob(const std::string &queue, const std::string &pdfPath, const std::string &title,
                    const DRIVDATA &props);

} // namespace pm::spl
