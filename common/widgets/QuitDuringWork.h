#pragma once
// What a modal window that runs work does when the seller closes the main window under it. The main window
// cannot take its own close while a modal window blocks it; it asks the modal window instead, which asks the
// seller as its own close box does. Implemented by such windows, called by the main window on the UI thread.

class IQuitDuringWork {
public:
    // Asks as the window's own close box does. True when the seller agreed: the window stops its work and
    // closes itself once the work has stopped (the program then quits, so the window shows no summary to
    // read); false when the seller did not, and everything goes on as before.
    virtual bool AskToQuit() = 0;

protected:
    ~IQuitDuringWork() = default;
};
