// The floor of the start-up benchmark: a Qt Widgets program that shows one
// empty window and says so on stderr when it is first painted.
#include <QApplication>
#include <QWidget>
#include <cstdio>

namespace {

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_painted)
            return;
        m_painted = true;
        std::fprintf(stderr, "painted\n");
        std::fflush(stderr);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Window window;
    window.resize(1280, 820);
    window.show();
    return app.exec();
}
