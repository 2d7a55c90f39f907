#pragma once
// The data service: every marketplace operation the windows and workers call, each answering with a result
// code ("1000" for success) and a message. The application installs its one implementation (CWebKiss,
// app/core/dataservice/WebKiss.h) at start-up, and tests install their own; installing it also installs it
// as the foundation's data-service hook (common/ServiceHooks.h), so the result check and the server clock
// reach the same object.
//
// The operations are synchronous and run on the calling thread, mostly a worker. Result codes: "1000"
// with "ZOP RET : success!"; "code:<n>,subcode:<sub>" with the marketplace's own message for an error
// answer; "1001" with "ZOP RET : unknown error!" for an answer that cannot be read. Marketplace failures
// come back only as the result code and message; transport failures raise CXException with the network
// controller's HTTPCTLERR_ code, store failures with the store's DBERR_ code.
//
// The operations come in faces by job, each a header of its own that a caller includes for the calls it
// makes: the session (app/core/WebKissSession.h), the goods (WebKissGoods.h), pictures and files
// (WebKissPictures.h), the reference data with the standard products (WebKissReference.h) and the trades
// (WebKissTrades.h). Each face carries the data-service hook (the result classification, the server time,
// the root category), so a caller that holds one face can read the codes it answers. `IWebKiss` is the
// whole, for the few that make, install or stand in for the service.

#include "app/core/WebKissGoods.h"
#include "app/core/WebKissPictures.h"
#include "app/core/WebKissReference.h"
#include "app/core/WebKissSession.h"
#include "app/core/WebKissTrades.h"

class IWebKiss : public IWebKissSession,
                 public IWebKissGoods,
                 public IWebKissPictures,
                 public IWebKissReference,
                 public IWebKissTrades {
public:
    ~IWebKiss() override = default;
};

// The installed data service; null until installed.
IWebKiss* GetWebKiss();

// Installs the data service (not owned) and with it the foundation's hook; null removes both.
void InstallWebKiss(IWebKiss* webKiss);
