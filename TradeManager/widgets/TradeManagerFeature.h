#pragma once
// Plugs the trade manager into the program: the main window's 交易管理 opens it over the main window.
// The commands of later features reach the manager through `commands`. UI thread only.

#include "TradeManager/widgets/TradeManager.h"

class IWorkspaceHost;
struct SMainFrameFeatures;

// The manager's commands the program offers so far: 模板管理 opens the template manager over the trade
// manager. The others stay empty (disabled).
STradeManagerCommands GetTradeManagerCommands();

// Fills the trade manager's entry of `features`; `host` must outlive it.
void InstallTradeManager(SMainFrameFeatures& features, IWorkspaceHost& host,
                         STradeManagerCommands commands = GetTradeManagerCommands());
