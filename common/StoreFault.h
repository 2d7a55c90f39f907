#pragma once
// The two failures of a member's store that no retry mends and that the seller must hear of in their own
// words, wherever they are met (login, lists, trade manager, upload, download): a store whose file is
// damaged (a page that fails its checksum, a page SQLite finds malformed, a file that is no database),
// which Mendora repairs, and a disk that is full. The access layer (dbcommon) raises them with these texts
// as the extra description of its CXException, in place of SQLite's own words; everything above tells
// them apart by that text alone. A file the program writes beside the store (a downloaded picture) that
// finds no room raises its failure with the full disk's text too, so that a run stops at it alike. Any
// thread; nothing here is kept.

#include "common/XException.h"

#include <QString>

#include <exception>

enum class EStoreFault {
    None,      // any other failure, or none
    Damaged,   // the file's bytes are not what the program wrote: Mendora repairs it
    DiskFull,  // a write found no room: nothing of it was stored, what was stored before is whole
};

extern const char16_t kDamagedStoreText[];
extern const char16_t kStoreDiskFullText[];

// Which of the two a failure of the access layer is.
EStoreFault StoreFaultOf(const CXException& failure);
// The same for any exception; None for one that is no CXException.
EStoreFault StoreFaultOf(const std::exception_ptr& failure);
// The seller's text of the fault; empty for None.
QString StoreFaultText(EStoreFault fault);
// Which of the two a reason is by its text (the access layer's extra description, StoreFailureReason's
// answer); None for any other text.
EStoreFault StoreFaultOfText(const QString& reason);

// The reason a window or a run names for a failure of the store: the fault's own words for a damaged store
// or a full disk, which tell the seller what to do; the failure's description (its code when it has none)
// for any other.
QString StoreFailureReason(const CXException& failure);
// The words a run ends with when it stops at a damaged store or a full disk: the fault's text, after the
// failure's own description when it is a file's failure outside the store (a DISKERR_ code), which names
// the file and the system's reason. The failure's description alone for any other failure.
QString StoreFaultStopText(const CXException& failure);
// `text`, the words of a step that failed for `reason`, followed on a line of its own by the fault's text
// when the reason is a damaged store or a full disk; `text` alone otherwise.
QString WithStoreFaultText(const QString& text, const QString& reason);

// True when the failure is a statement of the access layer naming a table or column the file does not
// have (a store of an older layout): the one failure of a read that is an answer ("there is nothing of
// that kind here") rather than an error.
bool IsMissingSchemaFailure(const CXException& failure);
