#pragma once
// The goods editor's Save of a goods the seller does not change, as the seller does it: one editor window
// (offscreen, shown, as the detail pane keeps one) is set to each goods in turn, every page loads it, and
// Save runs with every question answered as a seller who keeps everything answers it (the first button:
// save the goods as it is). What the goods store holds of the goods (its row with every column, its SKU,
// picture and video rows) is read before and after and compared field by field. Reused by the tests of
// the editor and by the round trip over a whole shop. UI thread, the member logged in, the recording UI
// services installed by the caller.

#include "app/core/groups/GoodsGroupInterface.h"
#include "goodseditor/widgets/EditGoodsDlg.h"
#include "support/StoredGoods.h"
#include "support/widgets/RecordingUiServices.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace test {

struct SUnchangedSave {
    bool Saved = false;
    QStringList Questions;    // the text of every message box the editor showed
    QStringList Differences;  // "goods.Quantity: 205 -> 112", one per changed field
};

class CEditorSaveUnchanged {
public:
    CEditorSaveUnchanged(IGoodsGroup& group, CUserDB& store, CRecordingUiServices& ui)
        : m_group(group), m_store(store), m_ui(ui) {}

    // The goods at that list position of the group, whose ClientId is `clientId`.
    SUnchangedSave Save(int32_t position, const QString& clientId) {
        SUnchangedSave outcome;
        const SStoredGoods before = ReadStoredGoods(m_store, clientId);
        SGoodsEditorSource source;
        source.group = [this] { return &m_group; };
        source.positions = [position] { return std::vector<int32_t>{position}; };
        if (!m_editor) {
            m_editor = std::make_unique<CEditGoodsDlg>(std::move(source));
            m_editor->show();
        } else {
            m_editor->SetSource(std::move(source));
        }
        const qsizetype shown = m_ui.messageBoxes.size();
        m_ui.messageBoxAnswers.clear();  // every box takes its first button
        outcome.Saved = m_editor->Save();
        for (qsizetype i = shown; i < m_ui.messageBoxes.size(); ++i)
            outcome.Questions << m_ui.messageBoxes[i].text;
        outcome.Differences = StoredGoodsDifferences(before, ReadStoredGoods(m_store, clientId));
        return outcome;
    }

    // Every goods of the group, in list order; `each` hears each goods' title and outcome.
    template <class Each>
    void SaveAll(Each each) {
        m_group.LoadGoodsIndexes();
        const int32_t count = m_group.GetGoodsCount();
        for (int32_t position = 0; position < count; ++position) {
            std::vector<SGoodsRecord> records;
            m_group.GetGoodsRecord({position}, records);
            if (!records.empty())
                each(records.front(), Save(position, records.front().ClientId));
        }
    }

    CEditGoodsDlg* Editor() const { return m_editor.get(); }

private:
    IGoodsGroup& m_group;
    CUserDB& m_store;
    CRecordingUiServices& m_ui;
    std::unique_ptr<CEditGoodsDlg> m_editor;
};

}  // namespace test
