#pragma once
// Plugs the trade manager into the program: the main window's 交易管理 opens it over the main window.
// The commands of later features reach the manager through `commands`. UI thread only.

#include "TradeManager/widgets/TradeManager.h"

class IWorkspaceHost;
struct SMainFrameFeatures;

// Fills the trade manager's entry of `features`; `host` must outlive it.
void InstallTradeManager(SMainFrameFeatures& features, IWorkspaceHost& host, STradeManagerCommands commands = {});
