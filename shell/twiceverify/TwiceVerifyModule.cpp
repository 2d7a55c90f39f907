// The verification window's module: the one place that links the embedded browser (see
// shell/TwiceVerifyWindow.h). Its symbols of the program's own libraries resolve to the loading
// program's, so settings and services are the program's.

#include "Network/widgets/TwiceVerifyWnd.h"
#include "shell/TwiceVerifyWindow.h"

#include <QtGlobal>

#include <memory>

namespace {

class CTwiceVerifyWindow : public ITwiceVerifyWindow {
public:
    explicit CTwiceVerifyWindow(QWidget* parent) : m_window(std::make_unique<CTwiceVerifyWnd>(parent)) {}
    QDialog* Dialog() override { return m_window.get(); }
    void ConnectEvents(QObject* receiver, EventHandler handler) override {
        QObject::disconnect(m_window.get(), &CTwiceVerifyWnd::fileSendEvent, receiver, nullptr);
        QObject::connect(m_window.get(), &CTwiceVerifyWnd::fileSendEvent, receiver, std::move(handler));
    }
    void SetRequest(const QString& nick, const QString& passwordHash, int32_t mode) override {
        m_window->SetRequest(nick, passwordHash, mode);
    }
    void Start() override { m_window->Start(); }
    ETwiceVerifyModal DoModalResult() override { return m_window->DoModalResult(); }
    QString GetToken() const override { return m_window->GetToken(); }

private:
    std::unique_ptr<CTwiceVerifyWnd> m_window;
};

}  // namespace

extern "C" Q_DECL_EXPORT ITwiceVerifyWindow* QuillmateCreateTwiceVerifyWindow(QWidget* parent) {
    return new CTwiceVerifyWindow(parent);
}
