#pragma once
// Plugs data maintenance into the program: the member data import and backup (they rebuild the main
// window's views through its face after a replace), the store compression and the data upgrade of goods
// still without the marketplace's numeric ids. UI thread only.

class IWorkspaceHost;
struct SMainFrameFeatures;

// Fills the maintenance entries of `features`; `host` must outlive them.
void InstallMaintenance(SMainFrameFeatures& features, IWorkspaceHost& host);
