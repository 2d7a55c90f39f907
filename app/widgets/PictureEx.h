#pragma once
// The program's picture control: shows a picture file scaled into its painting rectangle with its aspect
// kept, and animates a GIF of several frames with the delays and disposal methods the file gives. Without
// a picture it draws its empty-state text centred in the rectangle. The goods editor's picture and video
// pages, the sale-property value pictures and the batch editor's pictures show their pictures in it.
//
// Every frame is decoded once, when the picture is loaded; the animation is a timer of the UI thread that
// draws the next decoded frame into the control's one surface, so nothing decodes while painting and no
// other thread ever touches the surface. Files over kMaxPictureBytes and pictures over kMaxPicturePixels
// (all frames together) are refused, so a hostile file cannot take the memory.
//
// UI thread only.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

class QTimer;

class CPictureEx : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPictureBytes = 32 * 1024 * 1024;
    static constexpr qint64 kMaxPicturePixels = 32 * 1024 * 1024;

    explicit CPictureEx(QWidget* parent = nullptr);
    ~CPictureEx() override;

    // Reads the file and loads it (LoadFromMemory). False when it cannot be read, is too large, or is no
    // picture the control can decode.
    bool Load(const QString& path);
    // Unloads what was shown, then decodes the data: a GIF with several graphic blocks frame by frame (frames
    // that do not decode are left out), any other picture (JPEG, PNG, BMP, a GIF of one image) whole. True
    // when there is something to draw.
    bool LoadFromMemory(const QByteArray& data);
    // Shows the loaded picture (an animation starts with its first frame). False without a picture.
    bool Draw();
    // Stops the animation and forgets the picture; harmless when nothing is loaded.
    void UnLoad();

    QSize GetSize() const { return m_size; }
    void SetText(const QString& text);
    // The rectangle the picture is drawn into (the owners pass the control's client rectangle); empty:
    // the whole control.
    void SetPaintRect(const QRect& rect);

    // What a test looks at: the frames decoded, the frame shown, whether the animation runs, the surface.
    int FrameCount() const { return int(m_frames.size()); }
    int CurrentFrame() const { return m_current; }
    bool IsAnimating() const;
    int CurrentWaitMs() const;
    const QImage& Surface() const { return m_surface; }
    QColor BackgroundColour() const { return m_background; }
    // Shows the next frame now, as the timer would.
    void AdvanceFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct SFrame {
        QImage image;  // the frame's own area
        QRect area;    // its place on the logical screen
        int delay = -1;
        int disposal = 0;
    };

    bool LoadGif(const QByteArray& data);
    bool PrepareSurface();
    void ShowFrame();
    void DisposeFrame();
    QRect PaintRect() const;

    QSize m_size;
    QImage m_surface;
    QImage m_single;
    std::vector<SFrame> m_frames;
    QImage m_savedUnder;  // what a frame of disposal 3 covers
    int m_current = 0;
    QColor m_background = QColor(Qt::white);
    QString m_text;
    QRect m_paintRect;
    QTimer* m_timer = nullptr;
};
