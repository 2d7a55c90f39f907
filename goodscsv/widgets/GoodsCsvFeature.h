#pragma once
// Plugs the goods CSV transfer into the program: the goods list's CSV export and import
// (goodscsv/widgets/GoodsCsvTransfer.h) over the main window's face. UI thread only.

class IWorkspaceHost;
struct SMainFrameFeatures;

// Fills the CSV entries of `features`; `host` must outlive them.
void InstallGoodsCsv(SMainFrameFeatures& features, IWorkspaceHost& host);
