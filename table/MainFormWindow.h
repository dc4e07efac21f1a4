// The real table window: one borderless top-level widget holding the table surface Pic1, and the
// real list boxes and the chat box placed at the model's rounded positions. It follows the model
// each time the event loop is about to wait: the window, its children and the controls are compared
// with what was last shown, and only what changed is set or repainted. No timer of its own wakes
// the process. Once it watches the program's loop, a wait before which nothing of the program ran
// that can have changed the model (see LoopActivity) skips the comparison.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "table/TableSurface.h"
#include "table/TableSurfaceChanges.h"
#include "table/WindowFrame.h"

class QLineEdit;
class QListWidget;
class QTimer;

namespace pexadu {

struct Client;
struct MainFormModel;
class EventLoop;
class LoopActivity;
class TableSurface;

class MainFormWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainFormWindow(MainFormModel& model);
    ~MainFormWindow() override;

    // Brings the window, its children and their contents in line with the model now.
    void syncNow();
    // From now on the window looks at the model before a wait of `loop`'s run() only when an event
    // that can have changed it came, or the core's calls into the table (`tableCalls`) went on.
    void watchLoop(const EventLoop& loop, const std::uint64_t& tableCalls);
    // The looks at the model before a wait, and those skipped because nothing could have changed it.
    std::uint64_t looksTaken() const { return looksTaken_; }
    std::uint64_t looksSkipped() const { return looksSkipped_; }
    void applyWindowState();

    TableSurface* surface() const { return surface_; }
    QListWidget* sysmsg(int index) const { return sysmsg_.at(static_cast<std::size_t>(index)); }
    QLineEdit* chat() const { return chat_; }
    // Runs after the children followed the model: the page views follow it here too.
    std::function<void()> afterSync;

    // Paints the window's own pixels (the black ground and the frame) in `dirty`, in bands of
    // `bandRows` rows.
    void paintFrame(QPainter& painter, const QRect& dirty, int bandRows = kPaintBandRows);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A rectangle of the model as last placed: its own values and the pixels they round to. A
    // look at an unchanged one compares four numbers and rounds nothing.
    struct ShownRect {
        float left = 0, top = 0, width = 0, height = 0;
        QRect rect;
        bool known = false;
        // Takes the model's values; whether the pixels differ from those last taken.
        bool take(float l, float t, float w, float h);
    };

    // What a real child widget was last set to, so that a setter (and the style sheet and font
    // resolution behind it) runs only when the model's value changed.
    struct ChildShown {
        bool known = false;
        ShownRect place;
        QString fontName;
        float fontSize = 0;
        QString styleSheet;
        QRgb fore = 0;
        QRgb back = 0;
        bool visible = false;
        bool enabled = false;
        int maxLength = -1;
        std::vector<QString> items;
    };

    // Brings what changed in line with the model; the whole surface when `everything`.
    void follow(bool everything);
    // The look just before the loop waits.
    void beforeWait();
    // Each returns whether it set anything.
    bool syncWindow(bool everything);
    bool syncList(std::size_t index, bool everything);
    bool syncChat(bool everything);
    bool syncFrame(bool everything);
    static bool setFontAndColours(QWidget& widget, const Control& c, ChildShown& shown);
    void frameEvent(int event, int part, std::int16_t button);
    void keyDown(int target, QKeyEvent* event);

    MainFormModel& model_;
    TableSurface* surface_;
    std::array<QListWidget*, 2> sysmsg_{};
    QLineEdit* chat_;
    QTimer* fallback_ = nullptr;  // only without an event dispatcher to follow
    SurfaceChanges changes_;
    const EventLoop* loop_ = nullptr;
    const std::uint64_t* tableCalls_ = nullptr;
    std::uint64_t seenTableCalls_ = 0;
    std::unique_ptr<LoopActivity> activity_;
    std::uint64_t looksTaken_ = 0;
    std::uint64_t looksSkipped_ = 0;
    QString shownCaption_;
    QString chatText_;
    ShownRect shownWindow_;
    ShownRect shownSurface_;
    std::array<ChildShown, 2> shownLists_{};
    ChildShown shownChat_;
    // What of the frame was last painted: a change of any of it repaints the frame.
    WindowFrameModel shownFrame_;
    bool frameKnown_ = false;

    // The frame's pictures: the skin and the caption buttons' normal, hover and pressed looks.
    QImage skin_;
    std::array<QImage, 3> close_{};
    std::array<QImage, 3> minimise_{};
    QImage icon_;
    int pressedPart_ = 0;
    bool manualDrag_ = false;
    QPoint dragOffset_;
};

// The window of the client's table, made when first asked for.
MainFormWindow& CreateMainFormWindow(Client& client);

// Shows the table window in the model's state (the design starts it minimised).
void ShowMainForm(Client& client);

// Start-up's fitting of the window to the screen (pixels): the window's and Pic1's rectangles.
void PlaceMainForm(Client& client, float left, float top, float width, float height, float picLeft, float picTop,
                   float picWidth, float picHeight);
// The reduced scale's own look: the small background drawn into Pic1, 8-point system messages,
// and the two bars at 800 pixels wide.
void UseReducedLayout(Client& client);
// The top bar at the top of Pic1 and the bottom bar on its bottom edge.
void PlaceBars(Client& client);

// The two one-line system-message lists.
void ClearSysmsg(Client& client, int index);
void AddSysmsg(Client& client, int index, const QString& line);

}  // namespace pexadu
