#pragma once
// Plugs goods synchronisation into the main window: the goods download, the goods upload, the picture
// move, the reference-data update (asked, forced, periodic), the update of the goods selected in the list,
// and the download of a category's properties when the seller starts using a new category. UI thread only.

struct SMainFrameFeatures;
class IWorkspaceHost;

void InstallGoodsSync(SMainFrameFeatures& features, IWorkspaceHost& host);
