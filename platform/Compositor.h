#pragma once

#include <QObject>

#include <memory>
#include <optional>

namespace platform {

// Whether a compositing manager blends the windows with what lies below them. Without one,
// partly transparent pixels show black, so shaped windows must cut their edges instead.
// Every watch follows one of the program's own, made with the first and kept until the end.
class CompositorWatch : public QObject {
    Q_OBJECT
public:
    explicit CompositorWatch(QObject* parent = nullptr);
    ~CompositorWatch() override;

    // Empty where it cannot be known (such platforms composite anyway).
    std::optional<bool> compositing() const { return m_compositing; }

signals:
    // A compositor started or ended.
    void compositingChanged(bool compositing);

private:
    struct Connection;
    CompositorWatch(std::unique_ptr<Connection> connection, QObject* parent);
    // The program's own watch; null where there is no X display to ask.
    static CompositorWatch* shared();
    void recheck();

    std::unique_ptr<Connection> m_connection;
    std::optional<bool> m_compositing;
};

// True when windows may rely on per-pixel translucency: a compositor runs, or it cannot be known.
inline bool translucencyShows(const CompositorWatch& watch) {
    return watch.compositing().value_or(true);
}

} // namespace platform
