#pragma once
// The batch editor's entry in the main window's feature list: the batch edit dialog on the goods list's
// selection, opened by the commands of the list's "批量编辑宝贝(&B)" menu. UI thread only.

struct SMainFrameFeatures;
class IWorkspaceHost;

void InstallBatchEdit(SMainFrameFeatures& features, IWorkspaceHost& host);
