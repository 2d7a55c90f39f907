#pragma once
// The shared decisions on data-service answers: how a caller goes on after an operation (success,
// failure with the service's message, or a renewed or lost member session), and whether the seller may
// offer brand-new goods in a category.

#include "common/SettingsBinding.h"  // TextMap

#include <QString>

#include <cstdint>
#include <functional>

enum EServiceResult : int {
    ServiceResultSuccess = 0,         // take the answer and go on
    ServiceResultFailure = 1,         // the service's message has been copied into the error text
    ServiceResultSessionRenewed = 2,  // the session had expired and was renewed: repeat the operation
    ServiceResultSessionLost = 3,     // the session had expired and could not be renewed: stop
};

// Classifies the result code of a data-service operation. A session error re-validates the member's
// session once (which may show the login dialog): 2 when that worked, 3 when not; the error text is then
// left alone. Any other code but success copies the message into `errorOut` and gives 1, as it does
// when no data service is installed. How often an operation is repeated after 2 is up to the caller;
// RunServiceOperation repeats it at most once.
int CheckServiceResult(QString& errorOut, const QString& code, const QString& message);

// Runs a data-service operation, which fills the result code and message, and classifies its answer.
// After a renewed session the operation runs once more (`beforeRepeat`, when given, runs first, e.g. the
// caller's usual pause); a session error in that second answer counts as a lost session (3) without
// renewing again, so no caller can loop on renewals. The result is 0, 1 or 3.
int RunServiceOperation(QString& errorOut, const std::function<void(QString& code, QString& message)>& operation,
                        const std::function<void()>& beforeRepeat = {});

// Adds the category's features from the logged-in member's goods store: the ';'-separated items of the
// stored text, each percent-decoded and split at its first ':' into key and value (an item without ':'
// has an empty key). The first occurrence of a key wins, and keys already in the map stay. Without a
// logged-in member nothing is added. Store failures raise CXException.
void LoadCategoryFeatures(int64_t categoryId, TextMap& features);

// Whether the logged-in seller may offer brand-new goods in the category: 0 allowed; 1 membership of the
// consumer-protection service is needed; 2 that and the operating permission for the category; 3 the
// permission alone. Sellers whose UserType is not 0, and calls without a logged-in member, get 0.
// Store failures raise CXException.
int CheckPrepayCategory(const int64_t* categoryId);
