#pragma once
// The data service: every marketplace operation the windows and workers call, each answering with a result
// code ("1000" for success) and a message. The application installs its one implementation at start-up,
// and tests install their own; installing it also installs it as the foundation's data-service hook
// (common/ServiceHooks.h), so the result check and the server clock reach the same object. The operations
// are added here as their callers come, with the marketplace records they return.

#include "common/ServiceHooks.h"

class IWebKiss : public IDataServiceHooks {
public:
    ~IWebKiss() override = default;
};

// The installed data service; null until installed.
IWebKiss* GetWebKiss();

// Installs the data service (not owned) and with it the foundation's hook; null removes both.
void InstallWebKiss(IWebKiss* webKiss);
