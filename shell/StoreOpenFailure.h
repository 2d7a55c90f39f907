#pragma once
// What the seller is told when a login cannot open the member's data: the store's own words for a damaged
// file or a full disk (common/StoreFault.h), never a developer's report; for a damaged store, and for a
// repair that stopped half-way, the offer to start Mendora, which repairs it; the catalogue's
// "DBFormatError" for anything else (whose own text may name files and statements of the store). The
// program cannot go on without the member's data either way: the caller ends it, or the session.
//
// UI thread only.

#include <QString>

#include <exception>

class QWidget;

// Asked after the damaged store's text at a login.
extern const char16_t kStartMendoraQuestion[];

// Tells the failure in a message box over `parent` with `caption` and, where Mendora repairs it, offers to
// start it from `programFolder` (a Mendora that cannot be started is said so).
void TellStoreOpenFailure(QWidget* parent, const std::exception_ptr& failure, const QString& caption,
                          const QString& programFolder);
