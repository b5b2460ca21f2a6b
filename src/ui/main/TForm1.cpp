/*
 * Builds the main window's menus and tab pages, then connects their signals to the window's
 * handlers and to the engine, which holds the data, ports and timers. The constructor's order
 * matters: the pages and their controls must exist before arrangeClientBuild hides parts of them
 * and before connectHandlers and connectEngine connect to them. FormCreate comes last and starts a
 * 100 ms single-shot timer whose tick runs TimerSTimer. Most handlers are wrapped in guarded, so
 * an exception that escapes them goes to the engine's exception log.
 */
#include "ui/main/TForm1.h"

#include "alerts/NotifyTest.h"
#include "ui/main/BoardPageBuilder.h"
#include "ui/widgets/ControlTag.h"
#include "ui/widgets/DirectoryListBox.h"
#include "ui/widgets/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>

namespace nimbar {

// m_prompts starts as a DialogPrompts; setPrompts can replace it afterwards.
TForm1::TForm1(BuildKind kind, ProgramPaths paths, QWidget* parent)
    : QMainWindow(parent), m_prompts(std::make_unique<DialogPrompts>()),
      m_engine(kind, std::move(paths)) {
    setObjectName("Form1");
    setFixedSize(1024, 736);
    buildMenu();
    buildPages();
    // The client build reshapes controls that buildPages has just created, so it must follow it.
    if (kind == BuildKind::Client)
        arrangeClientBuild();
    connectHandlers();
    connectEngine();
    // The timer only fires from the event loop, so TimerSTimer runs after the constructor has
    // returned.
    FormCreate();
}

void TForm1::MMNotifyTestClick() {
    // A second request while a run exists is dropped silently; m_notifyTest is cleared only in the
    // finished handler below.
    if (m_notifyTest)
        return; // one at a time; its box comes when it is done
    // An empty host name falls back to "localhost", so the test always names a host.
    QString host = QHostInfo::localHostName();
    if (host.isEmpty())
        host = "localhost";
    // On a thread of its own: this thread runs the engine, and a server may take its time.
    m_notifyTest = std::make_unique<NotifyTestRun>(paths().alertSettings(), paths().home(), host,
                                                   m_engine.korean());
    connect(m_notifyTest.get(), &NotifyTestRun::finished, this,
            [this](const NotifyTestResult& result) {
                // Releasing the run here is what lets the menu item start a new one.
                m_notifyTest.reset();
                m_prompts->showMessage(this, result.lines.join('\n'));
            });
}

TForm1::~TForm1() {
    // The engine closes its ports and sockets after the pages are gone from view.
    QObject::disconnect(&m_engine, nullptr, this, nullptr);
}

void TForm1::FormCreate() {
    m_timerS.setInterval(100);
    m_timerS.setSingleShot(true);
    m_timerS.start();
}

void TForm1::buildMenu() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu("File");
    file->setObjectName("MMFile");
    file->addAction("Browser")->setObjectName("MMBrowser");
    QAction* notifyTest = file->addAction("Send Test Notification");
    notifyTest->setObjectName("MMNotifyTest");
    connect(notifyTest, &QAction::triggered, this,
            [this] { guarded([this] { MMNotifyTestClick(); }); });
    file->addAction("Note...")->setObjectName("MMNote");
    QAction* exit = file->addAction("Exit");
    exit->setObjectName("MMExit");
    connect(exit, &QAction::triggered, this, [this] { guarded([this] { MMExitClick(); }); });

    QMenu* configure = bar->addMenu("Configure");
    configure->setObjectName("MMConf");
    // One configuration entry per board; the array must hold kBoardCount names.
    const char* configNames[kBoardCount] = {"ConfigA1", "ConfigA2", "Config31", "Config41"};
    for (int b = 0; b < kBoardCount; ++b) {
        QAction* item = configure->addAction(QString("Config %1").arg(b + 1));
        tagged(item, configNames[b], b);
        connect(item, &QAction::triggered, this,
                [this, b] { guarded([this, b] { ShowConfigPage(b); }); });
    }

    for (int b = 0; b < kBoardCount; ++b) {
        QMenu* chart = bar->addMenu(QString("Chart%1").arg(b + 1));
        tagged(chart, QString("MMChart%1").arg(b + 1), b);
        // addItem captures b by reference, but the connected lambda copies b and handler, so each
        // action stays bound to its own board. For example, "Y-Max" in Chart2 gets the name YMax2
        // and calls YMax1Click(1).
        const auto addItem = [&](const char* caption, const char* name, auto handler) {
            QAction* item = chart->addAction(caption);
            tagged(item, QString("%1%2").arg(name).arg(b + 1), b);
            connect(item, &QAction::triggered, this,
                    [this, b, handler] { guarded([this, b, handler] { (this->*handler)(b); }); });
        };
        addItem("Y-Max", "YMax", &TForm1::YMax1Click);
        addItem("Y-Min", "YMin", &TForm1::YMin1Click);
        // Y-Auto runs the same handler as the board page's auto button.
        addItem("Y-Auto", "YAuto", &TForm1::BtA1Click);
        addItem("Chart Title", "ChartTitle", &TForm1::ChartTitle1Click);
        addItem("Y-Axis Title", "YAxisTitle", &TForm1::YAxisTitle1Click);
    }
}

void TForm1::buildPages() {
    m_pages = new QTabWidget(this);
    m_pages->setObjectName("PageControl1");
    setCentralWidget(m_pages);

    // Tabs are added in a fixed order: board pages at 0..3, Client at 4, Display at 5 and
    // configuration pages at 6..9. This matches kFirstBoardPage, kClientPage, kDisplayPage and
    // kFirstConfigPage, so reordering the tabs means changing those constants too.
    const char* boardPageNames[kBoardCount] = {"TabSheet1", "TabSheet3", "TabSheet7", "TabSheet8"};
    for (int b = 0; b < kBoardCount; ++b) {
        QWidget* page = buildBoardPage(b, m_controls[b], m_pages);
        m_pages->addTab(tagged(page, boardPageNames[b], b), QString("DAQ%1").arg(b + 1));
    }
    m_pages->addTab(tagged(buildClientPage(m_clientPage, m_pages), "TabClient", 0), "Client");
    m_pages->addTab(tagged(buildDisplayPage(m_controls, m_pages), "TabSheet2", 0), "Display");

    const char* configPageNames[kBoardCount] = {"TabSheet5", "TabSheet6", "TabSheet9",
                                                "TabSheet10"};
    for (int b = 0; b < kBoardCount; ++b) {
        // Only board 0's configuration page receives the application option controls in m_options.
        QWidget* page = buildConfigPage(b, m_controls[b], b == 0 ? &m_options : nullptr, m_pages);
        m_pages->addTab(tagged(page, configPageNames[b], b), QString("Config%1").arg(b + 1));
    }

    statusBar()->setObjectName("SBar");
    // The window has a fixed size, so a size grip would serve no purpose.
    statusBar()->setSizeGripEnabled(false);
}

void TForm1::arrangeClientBuild() {
    // In the client build, each board gets its data over the network, so the port, output and "Get
    // Configure" controls are hidden and the address group is shown.
    for (BoardControls& c : m_controls) {
        c.portGroup->hide();
        c.addressGroup->show();
        c.outputGroup->hide();
        c.getButton->hide();
    }
    m_clientPage.netOffBox->hide();
    // The Client tab is addressed by kClientPage, so the tab order set in buildPages must hold.
    m_pages->setTabText(kClientPage, "Server");
    m_clientPage.listPanel->setText("Server List");
}

void TForm1::connectHandlers() {
    connectBrowserButtons();
    connectNoteButtons();
    connect(&m_timerS, &QTimer::timeout, this, [this] { guarded([this] { TimerSTimer(); }); });

    connectExportButtons();
    for (int b = 0; b < kBoardCount; ++b) {
        connectBoardPage(b);
        connectAlarmControls(b);
        connectConfigControls(b);
        if (buildKind() == BuildKind::Client)
            connectClientControls(b);
    }
    connect(m_options.directoryList, &DirectoryListBox::directoryChanged, this,
            [this] { guarded([this] { DirectoryListBox1Change(); }); });
    // Picking a drive moves the directory list, which then emits directoryChanged and runs
    // DirectoryListBox1Change.
    connect(m_options.driveCombo, &QComboBox::textActivated, m_options.directoryList,
            &DirectoryListBox::setDirectory);
    // The options that the engine saves or reads with each line.
    connect(m_options.englishBox, &QCheckBox::toggled, &m_engine, &Engine::setEnglish);
    connect(m_options.elapseBox, &QCheckBox::toggled, &m_engine, &Engine::setElapse);
    connect(m_options.queueUpDown, &QSpinBox::valueChanged, &m_engine, &Engine::setQueueLength);
    // Both controls send the check state and the text together, so the engine always receives the
    // current pair, whichever of the two changed.
    const auto fixedReference = [this] {
        m_engine.setFixedReference(m_options.trefBox->isChecked(), m_options.trefEdit->text());
    };
    connect(m_options.trefBox, &QCheckBox::toggled, this, fixedReference);
    connect(m_options.trefEdit, &QLineEdit::textChanged, this, fixedReference);
    // The network-off box exists only in the logger build; the client build hides it.
    if (buildKind() == BuildKind::Logger)
        connect(m_clientPage.netOffBox, &QCheckBox::clicked, this,
                [this] { guarded([this] { ChkNetOffClick(); }); });
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        guarded([this, index] {
            // The tab index is turned into a board number. For example, index 2 gives
            // TabSheet1Show(2) and index 7 gives TabSheet5Show(1); the Client and Display tabs (4
            // and 5) do nothing.
            if (index >= kFirstBoardPage && index < kFirstBoardPage + kBoardCount)
                TabSheet1Show(index - kFirstBoardPage);
            else if (index >= kFirstConfigPage && index < kFirstConfigPage + kBoardCount)
                TabSheet5Show(index - kFirstConfigPage);
        });
    });
}

void TForm1::setPrompts(std::unique_ptr<UserPrompts> prompts) {
    // The previous prompts object is destroyed here.
    m_prompts = std::move(prompts);
}

bool TForm1::event(QEvent* event) {
    // The status bar holds the program's last message until the next one; the menus' empty
    // status tips would otherwise wipe it whenever the pointer passes over them.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void TForm1::ShowStatus(const QString& text) {
    // Status text goes through the engine rather than straight to the status bar; statusText reads
    // back what the bar currently shows.
    m_engine.ShowStatus(text);
}

QString TForm1::statusText() const {
    return statusBar()->currentMessage();
}

void TForm1::TabSheet1Show(int board) {
    // A board page may lack its first channel box, so the focus is set only when the box exists.
    if (QCheckBox* box = m_controls[board].channelBox[0])
        box->setFocus();
}

void TForm1::TabSheet5Show(int board) {
    const BoardControls& c = m_controls[board];
    // The port combo takes focus only when its group is visible, which is never the case in the
    // client build.
    if (c.portGroup->isVisible())
        c.portCombo->setFocus();
}

} // namespace nimbar
