#pragma once
// The window the program shows once the member is logged in, until the goods workspace's main window
// takes its place: the member's name in the title, a status bar that shows the texts the network code
// sends to the main window, maximised. Destroying it logs the member out (the member's data close).
// UI thread only.

#include <QMainWindow>
#include <QString>

class QLabel;

class CStartupMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit CStartupMainWindow(const QString& nick);
    ~CStartupMainWindow() override;

    QString GetStatusText() const;

private:
    void ShowStatusText(const QString& text);

    QLabel* m_statusPane = nullptr;
};
