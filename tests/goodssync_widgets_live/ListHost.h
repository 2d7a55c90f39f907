#pragma once
// The main window as the goods synchronisation features see it, for starting a run through a feature's
// entry: a goods list that shows one group (or none), recording what the features ask of the window; and
// the catcher of the run's dialog, which closes each one as it shows so that the entry returns.

#include "app/widgets/WorkspaceHost.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <set>
#include <vector>

namespace live {

struct SListHost : IWorkspaceHost {
    QWidget* GetParentWindow() override { return nullptr; }
    IGoodsGroup* GetSelectedGroup() override { return shown; }
    IGoodsGroup* GetShownGroup() override { return shown; }
    std::vector<int32_t> GetSelectedPositions() override { return {}; }
    void SetGoodsListBusy(bool busy) override { busyCalls.push_back(busy); }
    void ReloadGoodsList() override { ++listReloads; }
    void ClearGroupTree() override {}
    void LoadGroupTree() override {}
    void ReloadViews() override { ++viewReloads; }

    // The group the list shows; null: no list.
    IGoodsGroup* shown = nullptr;
    std::vector<bool> busyCalls;
    int listReloads = 0;
    int viewReloads = 0;
};

// While it lives, every visible dialog of type T is handed to `seen`, then rejected (again on each tick until
// it goes: a dialog may refuse to close while it finds out the picture space).
template <class T>
class CDialogCatcher {
public:
    explicit CDialogCatcher(std::function<void(T&)> seen = {}) : m_seen(std::move(seen)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<T*>(window);
                if (dialog == nullptr || !dialog->isVisible())
                    continue;
                if (m_opened.insert(dialog).second && m_seen)
                    m_seen(*dialog);
                dialog->reject();
            }
        });
        m_poll.start(10);
    }
    CDialogCatcher(const CDialogCatcher&) = delete;
    CDialogCatcher& operator=(const CDialogCatcher&) = delete;

    // How many dialogs showed.
    size_t Opened() const { return m_opened.size(); }

private:
    std::function<void(T&)> m_seen;
    std::set<QWidget*> m_opened;
    QTimer m_poll;
};

}  // namespace live
