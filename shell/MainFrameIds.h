#pragma once
// The command ids of the main window's menus and tool buttons, shared by the window, its tool panel and
// their tests. Ids repeat across windows (the goods list and the group tree have commands of their own),
// so these name the main window's meanings only.

namespace mainframe {

// The "File" commands.
inline constexpr int kReloginCmd = 33006;
inline constexpr int kExitCmd = 57665;
inline constexpr int kBackupDatabaseCmd = 33004;
inline constexpr int kImportDatabaseCmd = 33003;
inline constexpr int kCompressDataCmd = 33090;
inline constexpr int kRepairDatabaseCmd = 33149;

// The edit commands the goods list handles.
inline constexpr int kEditClearCmd = 57632;
inline constexpr int kEditCopyCmd = 57634;
inline constexpr int kEditCutCmd = 57635;
inline constexpr int kEditPasteCmd = 57637;
inline constexpr int kEditSelectAllCmd = 57642;
inline constexpr int kEditUndoCmd = 57643;
inline constexpr int kEditRedoCmd = 57644;
inline constexpr int kCheckCmd = 33018;
inline constexpr int kUncheckCmd = 33019;
inline constexpr int kToggleCheckCmd = 33020;
inline constexpr int kClearChecksCmd = 33021;
// The goods list's delete command, which the tool panel's delete button runs.
inline constexpr int kDeleteGoodsCmd = 32845;

// The description editor's commands, which reach the frame while the editor's page has the focus: its
// tool buttons from the web picture to delete and from italic to the delete key, the word count, and the
// picture-space picture and Flash inserts.
inline constexpr int kFirstDescEditorCmd = 32780;       // insert a web picture
inline constexpr int kLastDescEditorCmd = 32807;        // delete
inline constexpr int kFirstDescEditorStyleCmd = 32838;  // italic
inline constexpr int kLastDescEditorStyleCmd = 32845;   // the delete key, the goods list's delete
inline constexpr int kDescWordCountCmd = 32902;
inline constexpr int kDescInsertSpacePictureCmd = 33118;
inline constexpr int kDescInsertFlashCmd = 33122;

// The "View" commands.
inline constexpr int kStatusBarCmd = 59393;
inline constexpr int kToolBarCmd = 59392;
inline constexpr int kLanguageAutoSelectCmd = 33032;
inline constexpr int kFirstLanguageCmd = 20480;
inline constexpr int kLastLanguageCmd = 21504;

// The goods and tools commands.
inline constexpr int kUpdateDataCmd = 32848;
inline constexpr int kForceUpdateCmd = 33042;
inline constexpr int kDownloadGoodsCmd = 32880;
inline constexpr int kUploadGoodsCmd = 32879;
inline constexpr int kPictureMoveCmd = 33094;
inline constexpr int kRunUpdaterCmd = 33013;

// The web entries: the first item, then one per entry of the catalogue's list.
inline constexpr int kFirstWebEntryCmd = 34000;
inline constexpr int kLastWebEntryCmd = 34010;

// Help.
inline constexpr int kHelpCmd = 57667;
inline constexpr int kHelpKeyCmd = 57670;
inline constexpr int kAboutCmd = 57664;

// New goods from a template: the blank template, then one per template goods.
inline constexpr int kBlankTemplateCmd = 35000;
inline constexpr int kLastTemplateCmd = 44999;
inline constexpr int kMaxTemplateItems = 9998;

// The tool panel's buttons (each also its control id).
inline constexpr int kNewGoodsButton = 32877;
inline constexpr int kPreviewGoodsButton = 32878;
inline constexpr int kUploadGoodsButton = 32879;
inline constexpr int kDownloadGoodsButton = 32880;
inline constexpr int kUpdateDataButton = 32881;
inline constexpr int kDeleteGoodsButton = 32884;
inline constexpr int kImClientButton = 32885;
inline constexpr int kPictureMoveButton = 32886;
inline constexpr int kNewProductButton = 32887;
inline constexpr int kSearchDiagnosisButton = 32890;
inline constexpr int kFindGoodsButton = 33057;
inline constexpr int kWebEntryButton = 33058;
inline constexpr int kTradeManagerButton = 33059;

// The status bar's pane for the marketplace's notices and the texts sent to the window.
inline constexpr int kNoticePane = 1;

}  // namespace mainframe
