#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <optional>

class QWidget;

namespace qmk {

// A window's remembered placement, kept in the workstation's INI file under
// [Screens] as ten integers: flags, show command, minimized x/y, maximized x/y,
// then the restored rectangle's left, top, right, bottom.
struct WindowPlacement
{
    int flags = 0;
    int showCmd = 1; // 1 normal, 2 minimized, 3 maximized
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    QRect normal; // left, top, right, bottom stored as right = left + width

    static constexpr int ShowNormal = 1;
    static constexpr int ShowMinimized = 2;
    static constexpr int ShowMaximized = 3;
    static constexpr int MaxTextLength = 40;

    // "0,1,-1,-1,-1,-1,254,130,982,708", cut to 40 characters.
    QString toText() const;
    // Reads the first 40 characters field by field as the stored value is read:
    // each field is an integer up to the next ","; a missing "," leaves the rest empty.
    static WindowPlacement fromText(const QString &text);
    // The ten raw integers in their stored order.
    std::array<int, 10> fields() const;
};

// Saves and restores the placement of the window that owns it. Each window
// carries one under the name "Placement1". What is placed is the window's frame:
// the MDI sub-window a child window lives in, or the top-level window itself.
// The frame's last placement is followed as it moves, so it can still be saved
// while the frame is being taken down.
class TQMKPlace : public QObject
{
    Q_OBJECT
public:
    explicit TQMKPlace(QWidget *owner);

    QString iniFileName() const { return mIniFileName; }
    void setIniFileName(const QString &path) { mIniFileName = path; }
    QString entry() const { return mEntry; }
    void setEntry(const QString &entry) { mEntry = entry; }

    // Writes the owner's placement under [Screens] Entry.
    void SavePlacement();
    // Applies the stored placement when there is a usable one; returns whether it did.
    bool RestorePlacement();

    // The placement of a window as it stands now.
    static WindowPlacement placementOf(const QWidget *window);
    // Whether a placement can be shown: a non-empty rectangle that lies at least
    // partly on a screen (or, for a window inside a parent, inside the parent).
    static bool isUsable(const WindowPlacement &p, const QWidget *window);
    static void apply(const WindowPlacement &p, QWidget *window);
    // The frame that is placed for a window: its MDI sub-window, or the window itself.
    static QWidget *frameFor(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followFrame();
    void noteFramePlacement(bool takeGeometry);
    void wantPlace(const QRect &wanted);
    void areaResized();

    QWidget *mOwner;
    QPointer<QWidget> mFrame;        // the sub-window followed, when the owner lives in one
    WindowPlacement mFramePlacement; // its last placement, normal rectangle kept while maximised
    bool mFrameSeen = false;
    // A child window restored into a main window smaller than when it was left (the window
    // manager maximises the main window only after its children are back) is fitted in for now;
    // it takes its place once the main window has grown, unless the user has moved it meanwhile.
    QRect mWanted;
    QRect mFitted;
    QPointer<QWidget> mArea;
    QString mIniFileName;
    QString mEntry;
};

} // namespace qmk
