#pragma once
// The goods editor's entry in the main window's feature list: the modal editor on goods of a group (the
// goods list's double click, a new goods from a template). The embedded editor of the detail pane is
// made by the pane itself (CEditGoodsDlg::EmbedIn). UI thread only.

struct SMainFrameFeatures;
class IWorkspaceHost;

void InstallGoodsEditor(SMainFrameFeatures& features, IWorkspaceHost& host);
