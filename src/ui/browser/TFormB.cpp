/*
 * Builds and drives the browser dialog. Either a board and an hour range or selected KRN files are
 * loaded into a BrowserDataSet, drawn on a BrowserChart, and exported as TXT, XLS, XLSX, HDF5 or a
 * clipboard image. Loads and exports turn the event loop, so m_loading refuses a second load or
 * export started from inside the first, and m_closing lets a close stop a running load. After a
 * complete first load, zooms restart a single-shot timer whose timeout reloads the shown time
 * window in detail. Controls are found by object name, so the names set in buildControls must
 * match those used elsewhere.
 */
#include "ui/browser/TFormB.h"

#include "analysis/Hdf5Export.h"
#include "analysis/XlsxExport.h"
#include "browser/BrowserExport.h"
#include "browser/BrowserTexts.h"
#include "browser/BrowserTime.h"
#include "browser/ChannelStatistics.h"
#include "browser/LoadedNotes.h"
#include "browser/RangeScan.h"
#include "ui/browser/TDlgTitle.h"
#include "ui/widgets/ControlTag.h"
#include "ui/widgets/DirectoryListBox.h"
#include "ui/widgets/RadioGroup.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTimer>
#include <QVBoxLayout>

namespace nimbar {

namespace {

// The buttons EnableTools switches by object name; BtClose is not among them, so Close stays
// usable while the tools are off.
constexpr const char* kToolNames[] = {"BtZoomIn", "BtZoomOut", "BtAuto",  "BtSmth",      "BtXLS",
                                      "BtHDF5",   "BtTXT",     "BtnDraw", "BtClipboard", "BtPrint"};

// Pairs a control's object name with its English caption, which is also the key looked up in the
// translation.
struct Caption {
    const char* name;
    const char* english;
};

// The controls whose caption changes in Korean; the Korean texts come from the translation
// (context "Browser").
constexpr Caption kKoreanCaptions[] = {
    {"LblStart", QT_TRANSLATE_NOOP("Browser", "Start Time")},
    {"ChkViewP1", QT_TRANSLATE_NOOP("Browser", "View Point")},
    {"GroupBox1", QT_TRANSLATE_NOOP("Browser", "Channel Visible")},
    {"GBDate", QT_TRANSLATE_NOOP("Browser", "Date/Time")},
    {"LblPort", QT_TRANSLATE_NOOP("Browser", "Device")},
    {"LblSDate", QT_TRANSLATE_NOOP("Browser", "Start Date")},
    {"LblEDate", QT_TRANSLATE_NOOP("Browser", "End Date")},
    {"LblSTime", QT_TRANSLATE_NOOP("Browser", "Time")},
    {"LblETime", QT_TRANSLATE_NOOP("Browser", "Time")},
    {"BtnDraw", QT_TRANSLATE_NOOP("Browser", "Draw Chart")},
    {"LblSN", QT_TRANSLATE_NOOP("Browser", "Serial Number : ")},
    {"BtZoomIn", QT_TRANSLATE_NOOP("Browser", "Zoom In")},
    {"BtZoomOut", QT_TRANSLATE_NOOP("Browser", "Zoom Out")},
    {"BtAuto", QT_TRANSLATE_NOOP("Browser", "Auto")},
    {"BtSmth", QT_TRANSLATE_NOOP("Browser", "Smoothing")},
    {"GBSample", QT_TRANSLATE_NOOP("Browser", "Subsampling")},
    {"ChkAutoSub", QT_TRANSLATE_NOOP("Browser", "Auto")},
    {"RGX", QT_TRANSLATE_NOOP("Browser", "X Axis")},
    {"BtTXT", QT_TRANSLATE_NOOP("Browser", "Save as TXT")},
    {"BtXLS", QT_TRANSLATE_NOOP("Browser", "Save as XLS")},
    {"BtHDF5", QT_TRANSLATE_NOOP("Browser", "Save as HDF5")},
    {"BtPrint", QT_TRANSLATE_NOOP("Browser", "Print Chart")},
    {"BtClipboard", QT_TRANSLATE_NOOP("Browser", "Clipboard")},
    {"BtClose", QT_TRANSLATE_NOOP("Browser", "Close")},
    {"CopytoClipboard1", QT_TRANSLATE_NOOP("Browser", "Copy to Clipboard")},
    {"ModifyTitles1", QT_TRANSLATE_NOOP("Browser", "Modify Titles")},
    {"GetAverage1", QT_TRANSLATE_NOOP("Browser", "Get Average")},
};

// How long the chart rests after a zoom before its part is read again in detail.
constexpr int kDetailDelayMs = 250;

// Items of the X-axis radio group; LoadFiles turns the selected index i into XAxisMode i, so this
// order must match that enum.
constexpr const char* kXModeItems[] = {
    QT_TRANSLATE_NOOP("Browser", "Record Time (hh:mm:ss)"),
    QT_TRANSLATE_NOOP("Browser", "Elapse Time (hh:mm:ss)"),
    QT_TRANSLATE_NOOP("Browser", "Elapse Time (sec)"),
};

// Returns the source text itself when no translation for it is installed.
QString koreanText(const char* english) {
    return QCoreApplication::translate("Browser", english);
}

// Sets the object name and hands the control back, so creating and naming fit in one expression
// for the findChild lookups elsewhere.
template <typename T> T* named(T* control, const QString& name) {
    control->setObjectName(name);
    return control;
}

// The spin box's inner line edit is named too; if it has no QLineEdit child, only the spin box
// gets a name.
QSpinBox* upDown(const QString& upDownName, const QString& editName, int low, int high,
                 QWidget* parent) {
    auto* spin = named(new QSpinBox(parent), upDownName);
    spin->setRange(low, high);
    if (auto* text = spin->findChild<QLineEdit*>())
        text->setObjectName(editName);
    return spin;
}

QLabel* label(const QString& name, const QString& caption, QWidget* parent) {
    return named(new QLabel(caption, parent), name);
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    return named(new QPushButton(caption, parent), name);
}

} // namespace

// Order matters: controls must exist before handlers are connected by name, and FormCreate sets
// values last, so the filter change made there already refreshes the file list through its
// handler.
TFormB::TFormB(QWidget* owner, bool korean, QString dataDirectory)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_korean(korean), m_dataDirectory(std::move(dataDirectory)) {
    setObjectName("FormB");
    setWindowTitle("Browser");
    setFixedSize(1024, 736); // a request to resize is refused
    buildControls();
    connectHandlers();
    connectNotes();
    FormCreate();
}

TFormB::~TFormB() = default;

// Creates every control under the object name the rest of the class looks up; layouts and parents
// give the dialog ownership of all of them.
void TFormB::buildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);

    // Left: range selection, file selection, tools.
    auto* side = new QVBoxLayout;
    body->addLayout(side);
    auto* date = named(new QGroupBox("Date/Time", this), "GBDate");
    auto* grid = new QGridLayout(date);
    grid->addWidget(label("LblPort", "Device", date), 0, 0);
    m_board = named(new QComboBox(date), "CBSel");
    // The first character of the chosen item is the board passed to the range scan.
    m_board->addItems({"A", "B", "C", "D"});
    grid->addWidget(m_board, 0, 1);
    grid->addWidget(label("LblSDate", "Start Date", date), 1, 0);
    m_startDate = named(new QDateEdit(date), "DateTimePicker1");
    m_startDate->setCalendarPopup(true);
    grid->addWidget(m_startDate, 1, 1);
    grid->addWidget(label("LblSTime", "Time", date), 1, 2);
    // Hours 0 to 23; with its date picker each gives the whole hour a range starts or ends on.
    m_startHour = upDown("UDStart", "EdStart", 0, 23, date);
    grid->addWidget(m_startHour, 1, 3);
    grid->addWidget(label("LblEDate", "End Date", date), 2, 0);
    m_endDate = named(new QDateEdit(date), "DateTimePicker2");
    m_endDate->setCalendarPopup(true);
    grid->addWidget(m_endDate, 2, 1);
    grid->addWidget(label("LblETime", "Time", date), 2, 2);
    m_endHour = upDown("UDEnd", "EdEnd", 0, 23, date);
    grid->addWidget(m_endHour, 2, 3);
    grid->addWidget(button("BtnDraw", "Draw Chart", date), 3, 0, 1, 4);
    side->addWidget(date);

    m_drives = named(new QComboBox(this), "DriveComboBox1");
    m_directories = named(new DirectoryListBox(this), "DirectoryListBox1");
    m_files = named(new QListWidget(this), "FileListBox1");
    // Several files can be selected and are loaded together on a double-click.
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_filter = named(new QComboBox(this), "FilterComboBox1");
    // The item data holds the glob mask that refreshFileList applies; the shown text is only a
    // label.
    m_filter->addItem("All files (*.*)", "*");
    m_filter->addItem("KRN file(*.KRN)", "*.KRN");
    m_filter->addItem("TXT file(*.TXT)", "*.TXT");
    side->addWidget(m_drives);
    side->addWidget(m_directories, 1);
    side->addWidget(m_files, 2);
    side->addWidget(m_filter);

    auto* sample = named(new QGroupBox("Subsampling", this), "GBSample");
    auto* sampleRow = new QHBoxLayout(sample);
    // Range 1 to kMaxSubsampling; any change clears the chart through UpDown1Click.
    m_subsampling = upDown("UpDown1", "Edit1", 1, kMaxSubsampling, sample);
    m_autoSubsampling = named(new QCheckBox("Auto", sample), "ChkAutoSub");
    sampleRow->addWidget(m_subsampling);
    sampleRow->addWidget(m_autoSubsampling);
    side->addWidget(sample);
    m_xMode = named(
        new RadioGroup("X Axis", {kXModeItems[0], kXModeItems[1], kXModeItems[2]}, 1, this), "RGX");
    side->addWidget(m_xMode);

    // Right: header labels, the chart with its memo, channel boxes and tools.
    auto* main = new QVBoxLayout;
    body->addLayout(main, 1);
    auto* header = new QHBoxLayout;
    // This label, the start time and the serial label are filled from the data set after each
    // load.
    m_lblName = label("LblName", "Data Chart", this);
    QFont bold = m_lblName->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 3);
    m_lblName->setFont(bold);
    m_lblStart = label("LblStart", "Start Time", this);
    header->addWidget(m_lblName, 1);
    header->addWidget(m_lblStart);
    header->addWidget(label("LblSN", "Serial Number : ", this));
    m_lblSer = label("LblSer", "000001", this);
    header->addWidget(m_lblSer);
    main->addLayout(header);

    m_chart = named(new BrowserChart(this), "ChartD");
    main->addWidget(m_chart, 1);
    // A child of the chart, so it floats over the plot at a fixed spot; GetAverage1Click fills and
    // shows it, and a double-click on its viewport, caught by eventFilter, hides it.
    m_memo = named(new QPlainTextEdit(m_chart), "Memo1");
    m_memo->setReadOnly(true);
    m_memo->setGeometry(60, 40, 420, 230);
    m_memo->hide();
    m_memo->viewport()->installEventFilter(this);

    auto* readout = new QHBoxLayout;
    readout->addWidget(label("Label2", "X :", this));
    m_lblX = label("LblX", "", this);
    m_lblX->setMinimumWidth(160);
    readout->addWidget(m_lblX);
    readout->addWidget(label("Label3", "Y :", this));
    m_lblY = label("LblY", "", this);
    m_lblY->setMinimumWidth(90);
    readout->addWidget(m_lblY);
    m_viewPoints = named(new QCheckBox("View Point", this), "ChkViewP1");
    // Markers start shown, but every load that has paths unchecks this box, and the toggled
    // handler then hides them.
    m_viewPoints->setChecked(true);
    readout->addWidget(m_viewPoints);
    auto* channels = named(new QGroupBox("Channel Visible", this), "GroupBox1");
    auto* channelRow = new QHBoxLayout(channels);
    // Each box carries its channel index as a tag that CheckBox0Click reads back; boxes 7 and 8
    // are disabled after a load with seven or fewer channels.
    for (int i = 0; i < kChannelCount; ++i) {
        QCheckBox* box =
            tagged(new QCheckBox(QString::number(i), channels), QString("CheckBox%1").arg(i), i);
        box->setChecked(true);
        channelRow->addWidget(box);
        m_channelBoxes[static_cast<std::size_t>(i)] = box;
    }
    readout->addWidget(channels, 1);
    main->addLayout(readout);

    auto* tools = new QHBoxLayout;
    // These names must match those connectHandlers and kToolNames look up; for a missing one
    // findChild would return null.
    for (auto [name, caption] : {std::pair{"BtZoomIn", "Zoom In"},
                                 {"BtZoomOut", "Zoom Out"},
                                 {"BtAuto", "Auto"},
                                 {"BtSmth", "Smoothing"},
                                 {"BtTXT", "Save as TXT"},
                                 {"BtXLS", "Save as XLS"},
                                 {"BtHDF5", "Save as HDF5"},
                                 {"BtPrint", "Print Chart"},
                                 {"BtClipboard", "Clipboard"},
                                 {"BtClose", "Close"}})
        tools->addWidget(button(name, caption, this));
    main->addLayout(tools);

    m_status = named(new QStatusBar(this), "SBar");
    m_status->setSizeGripEnabled(false);
    root->addWidget(m_status);

    // The chart's own context menu is suppressed; this menu pops up on a right press outside the
    // plot area instead.
    m_pm2 = named(new QMenu(this), "PM2");
    m_pm2->addAction("Copy to Clipboard")->setObjectName("CopytoClipboard1");
    m_pm2->addAction("Modify Titles")->setObjectName("ModifyTitles1");
    m_pm2->addAction("Get Average")->setObjectName("GetAverage1");
    m_chart->setContextMenuPolicy(Qt::PreventContextMenu);

    // Used only when no chooser has been set through setSaveChooser.
    m_saveDialog = named(new QFileDialog(this), "SaveDialog1");
    m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);

    // Single shot and restarted by each range change, so LoadDetail runs only after the range has
    // rested for kDetailDelayMs.
    m_detailTimer = new QTimer(this);
    m_detailTimer->setSingleShot(true);
    m_detailTimer->setInterval(kDetailDelayMs);
}

void TFormB::connectHandlers() {
    // Connects a named button to a member handler; the handler pointer is captured by value, so
    // each connection calls its own.
    const auto click = [this](const char* name, void (TFormB::*handler)()) {
        connect(findChild<QPushButton*>(name), &QPushButton::clicked, this,
                [this, handler] { (this->*handler)(); });
    };
    click("BtClose", &TFormB::BtCloseClick);
    click("BtnDraw", &TFormB::BtnDrawClick);
    click("BtZoomIn", &TFormB::BtZoomInClick);
    click("BtZoomOut", &TFormB::BtZoomOutClick);
    click("BtAuto", &TFormB::BtAutoClick);
    click("BtSmth", &TFormB::BtSmthClick);
    click("BtTXT", &TFormB::BtTXTClick);
    click("BtXLS", &TFormB::BtXLSClick);
    click("BtHDF5", &TFormB::BtHDF5Click);
    click("BtPrint", &TFormB::BtPrintClick);
    click("BtClipboard", &TFormB::BtClipboardClick);
    connect(m_files, &QListWidget::itemDoubleClicked, this, [this] { FileListBox1DblClick(); });
    // A new X mode reloads the selected files, since the load takes the X mode as an option.
    connect(m_xMode, &RadioGroup::clicked, this, [this] { FileListBox1DblClick(); });
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this] { FilterComboBox1Change(); });
    connect(m_subsampling, &QSpinBox::valueChanged, this, [this] { UpDown1Click(); });
    for (QCheckBox* box : m_channelBoxes)
        connect(box, &QCheckBox::clicked, this, [this, box] { CheckBox0Click(tagOf(box)); });
    connect(m_viewPoints, &QCheckBox::toggled, this, [this] { ChkViewP1Click(); });
    connect(m_chart, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* e) { ChartDMouseMove(e->pos()); });
    // A right press outside the plot opens the menu; a right press inside the plot goes to
    // ChartDNote.
    connect(m_chart, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
        if (ChartDMouseDown(e->button(), e->pos()))
            m_pm2->popup(e->globalPosition().toPoint());
        else if (e->button() == Qt::RightButton)
            ChartDNote(e->pos());
    });
    // A double-click anywhere on the chart shows the statistics memo.
    connect(m_chart, &QCustomPlot::mouseDoubleClick, this, [this] { GetAverage1Click(); });
    connect(findChild<QAction*>("CopytoClipboard1"), &QAction::triggered, this,
            [this] { BtClipboardClick(); });
    connect(findChild<QAction*>("ModifyTitles1"), &QAction::triggered, this,
            [this] { ModifyTitles1Click(); });
    connect(findChild<QAction*>("GetAverage1"), &QAction::triggered, this,
            [this] { GetAverage1Click(); });
    // Range changes the class makes itself set m_settingRange and are ignored; only other changes
    // while detail is active restart the timer.
    connect(m_chart->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
        if (!m_settingRange && m_detail.isActive())
            m_detailTimer->start();
    });
    connect(m_detailTimer, &QTimer::timeout, this, [this] { LoadDetail(); });
    // Without Auto a zoom only zooms.
    connect(m_autoSubsampling, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            m_detail.clear();
    });
    // Picking a drive moves the directory list to its root, and the directory change then
    // refreshes the file list.
    connect(m_drives, &QComboBox::textActivated, m_directories, &DirectoryListBox::setDirectory);
    connect(m_directories, &DirectoryListBox::directoryChanged, this,
            [this] { refreshFileList(); });
}

void TFormB::FormCreate() {
    applyKoreanCaptions();
    // Only volumes that are valid and ready are offered.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            m_drives->addItem(volume.rootPath());
    showDirectory(m_dataDirectory);
    m_saveDialog->setDirectory(m_dataDirectory);
    // The end hour is not included: the range opens on the current hour alone.
    const QDateTime now = QDateTime::currentDateTime();
    const int hour = now.time().hour();
    m_startDate->setDate(now.date());
    m_startHour->setValue(hour);
    // At 14:xx the range is today 14 to today 15; at 23:xx the end wraps to hour 0 of the next
    // day.
    m_endDate->setDate(hour == 23 ? now.date().addDays(1) : now.date());
    m_endHour->setValue((hour + 1) % 24);
    m_board->setCurrentIndex(0);
    // Index 1 is the KRN filter; the change triggers refreshFileList.
    m_filter->setCurrentIndex(1);
    m_xMode->setItemIndex(0);
    m_data.xAxisTitle = initialXAxisTitle(m_korean);
    m_chart->setTitles(m_data.chartTitle, m_data.xAxisTitle, m_data.yAxisTitle);
    move(0, 0);
}

// Looks up each listed control by name and sets the text the way its kind takes it; a name not
// found, or a control of another kind, is passed over.
void TFormB::applyKoreanCaptions() {
    if (!m_korean)
        return;
    for (const Caption& c : kKoreanCaptions) {
        QObject* control = findChild<QObject*>(c.name);
        const QString text = koreanText(c.english);
        if (auto* b = qobject_cast<QAbstractButton*>(control))
            b->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(control))
            g->setTitle(text);
        else if (auto* l = qobject_cast<QLabel*>(control))
            l->setText(text);
        else if (auto* a = qobject_cast<QAction*>(control))
            a->setText(text);
    }
    // The radio buttons are taken in the order findChildren returns them, and at most three get
    // Korean texts.
    const QList<QRadioButton*> items = m_xMode->findChildren<QRadioButton*>();
    for (int i = 0; i < items.size() && i < 3; ++i)
        items[i]->setText(koreanText(kXModeItems[i]));
    // The date pickers' calendars name months and days in Korean, and the dates read in
    // Korean order.
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    for (QDateEdit* picker : {m_startDate, m_endDate}) {
        picker->setLocale(korean);
        picker->setDisplayFormat("yyyy. M. d.");
        picker->calendarWidget()->setLocale(korean);
    }
}

QString TFormB::statusText() const {
    return m_status->currentMessage();
}

void TFormB::showStatus(const QString& text) {
    m_status->showMessage(text);
}

// A set chooser replaces the save dialog in chooseSaveFile; an empty function brings the dialog
// back.
void TFormB::setSaveChooser(std::function<QString(const QString&)> chooser) {
    m_chooser = std::move(chooser);
}

// Every name in kToolNames must exist, or findChild returns null here.
void TFormB::EnableTools(bool on) {
    for (const char* name : kToolNames)
        findChild<QWidget*>(name)->setEnabled(on);
    m_subsampling->setEnabled(on);
    m_xMode->setEnabled(on);
}

void TFormB::showDirectory(const QString& directory) {
    m_directories->setDirectory(directory);
    refreshFileList();
}

void TFormB::refreshFileList() {
    m_files->clear();
    // An empty mask falls back to "*"; only files are listed, sorted by name.
    const QString mask = m_filter->currentData().toString();
    m_files->addItems(
        QDir(m_directories->directory())
            .entryList({mask.isEmpty() ? QString("*") : mask}, QDir::Files, QDir::Name));
}

void TFormB::FilterComboBox1Change() {
    refreshFileList();
}

void TFormB::BtCloseClick() {
    close();
}

void TFormB::closeEvent(QCloseEvent* event) {
    m_closing = true; // a load in progress stops at its next turn of the event loop
    QDialog::closeEvent(event);
}

// Scans the data directory for recordings of the chosen board in the chosen hour range and loads
// them; it is refused while a load runs.
void TFormB::BtnDrawClick() {
    if (m_loading)
        return;
    // Forces the KRN filter, whose change refreshes the file list.
    m_filter->setCurrentIndex(1);
    m_memo->hide();
    EnableTools(false);
    // The drive box follows the data directory: the mounted file system that holds it.
    QString volume = QStorageInfo(m_dataDirectory).rootPath();
    if (const int at = m_drives->findText(volume); at >= 0)
        m_drives->setCurrentIndex(at);
    const RangeScanResult scan =
        scanRecordingRange(m_dataDirectory, m_board->currentText().at(0), m_startDate->date(),
                           m_startHour->value(), m_endDate->date(), m_endHour->value());
    // Shows the last directory the scan went into, when the scan names one.
    if (!scan.lastDirectory.isEmpty())
        showDirectory(scan.lastDirectory);
    // The loading text shows first; an empty scan replaces it with a message naming directory,
    // board and both hours, for example hour 7 as " 07:00" after the date.
    showStatus(loadingText(m_korean, true));
    if (scan.paths.isEmpty()) {
        // Where it looked and for what: an empty chart has a reason the user can act on.
        const auto hour = [](const QDate& date, int h) {
            return date.toString("yyyy-MM-dd") + QString(" %1:00").arg(h, 2, 10, QChar('0'));
        };
        showStatus(noRecordingInRangeText(QDir::toNativeSeparators(m_dataDirectory),
                                          m_board->currentText().at(0),
                                          hour(m_startDate->date(), m_startHour->value()),
                                          hour(m_endDate->date(), m_endHour->value()), m_korean));
    } else {
        LoadFiles(scan.paths);
    }
    // Tools come back on whether or not anything was found.
    EnableTools(true);
}

// Loads the selected files of the current directory, taking only names with a KRN suffix in any
// case; chart and series are cleared first, even when no file qualifies.
void TFormB::FileListBox1DblClick() {
    if (m_loading)
        return;
    EnableTools(false);
    showStatus(loadingText(m_korean, false));
    m_detail.clear();
    m_data.clearSeries();
    m_chart->clearSeries();
    QStringList paths;
    for (int i = 0; i < m_files->count(); ++i) {
        const QListWidgetItem* item = m_files->item(i);
        if (item->isSelected() && QFileInfo(item->text()).suffix().toUpper() == "KRN")
            paths << QDir(m_directories->directory()).filePath(item->text());
    }
    LoadFiles(paths);
    EnableTools(true);
}

void TFormB::LoadFiles(const QStringList& paths) {
    // Two loads never fill the chart at once: a second one started from the event loop of the
    // first is refused.
    if (m_loading)
        return;
    // m_loading stays set for this call and is reset on every return, the early ones included.
    QScopedValueRollback<bool> loading(m_loading, true);
    LoadOptions options;
    // Item indexes outside 0 to 2 are clamped before they become an XAxisMode.
    options.xMode = static_cast<XAxisMode>(qBound(0, m_xMode->itemIndex(), 2));
    options.korean = m_korean;
    options.automatic = m_autoSubsampling->isChecked();
    options.subsampling = m_subsampling->value();
    // Board information goes to the loader only when m_boards holds a value.
    options.boards = m_boards ? &*m_boards : nullptr;
    m_detail.clear();
    // With paths, all series are hidden before loading and the markers box is unchecked.
    if (!paths.isEmpty()) {
        m_chart->clearSeries();
        for (int i = 0; i < kChannelCount; ++i)
            m_chart->setSeriesVisible(i, false);
        m_viewPoints->setChecked(false);
    }
    // Between steps the callback turns the event loop and returns false once the dialog is
    // closing, which tells the loader to stop.
    const LoadReport report = nimbar::LoadFiles(paths, m_data, options, [this] {
        QCoreApplication::processEvents();
        return !m_closing;
    });
    // No data, a file that cannot be opened, or an unsupported file leave the earlier paths,
    // labels and detail state untouched and only report.
    if (report.outcome == LoadOutcome::NoData) {
        showStatus(report.statusLine());
        return;
    }
    if (report.outcome == LoadOutcome::OpenFailed || report.outcome == LoadOutcome::Unsupported) {
        showStatus(report.statusLine());
        return;
    }
    m_loadedPaths = paths;
    // Detail loading starts only after a complete load with a summary; an aborted load shows what
    // was read but keeps detail off.
    if (m_data.summary && report.outcome == LoadOutcome::Loaded)
        m_detail.start(paths, report, m_data.summary->envelope);
    // More than seven channels enables boxes 7 and 8; a channel count of 7 disables both.
    const bool nine = m_data.channelCount > 7;
    m_channelBoxes[7]->setEnabled(nine);
    m_channelBoxes[8]->setEnabled(nine);
    m_lblName->setText(m_data.jobTitle);
    m_lblSer->setText(m_data.serial);
    m_lblStart->setText(m_data.startText);
    redraw();
    // A series shows only if the data has that channel and its box is checked.
    for (int i = 0; i < kChannelCount; ++i)
        m_chart->setSeriesVisible(i, i < m_data.channelCount &&
                                         m_channelBoxes[static_cast<std::size_t>(i)]->isChecked());
    {
        // This zoom is the class's own, so the range handler must not start a detail reload.
        const QScopedValueRollback<bool> own(m_settingRange, true);
        m_chart->undoZoom();
        m_chart->zoomPercent(95);
    }
    // After an aborted load the status keeps the text shown before the load.
    if (report.outcome != LoadOutcome::Aborted)
        showStatus(report.statusLine());
}

// Converts the ends of the shown X range into times and asks detailWindow for a part to read; when
// it gives none, nothing is read.
void TFormB::LoadDetail() {
    m_detailTimer->stop();
    // A load in progress or an inactive detail state drops the request; the next range change
    // restarts the timer.
    if (m_loading || !m_detail.isActive())
        return;
    const QCPRange shown = m_chart->xRange();
    const TimeWindow times{timeOfX(shown.lower, m_data.xMode, m_data.startTime),
                           timeOfX(shown.upper, m_data.xMode, m_data.startTime)};
    if (const std::optional<TimeWindow> window = detailWindow(m_detail, times))
        loadPart(*window);
}

// Reads only the window from the files of the first load, at automatic subsampling, handing the
// loader the spans already known.
void TFormB::loadPart(const TimeWindow& window) {
    QScopedValueRollback<bool> loading(m_loading, true);
    LoadOptions options;
    options.xMode = m_data.xMode;
    options.korean = m_korean;
    options.automatic = true;
    options.window = window;
    options.knownSpans = m_detail.spans;
    options.boards = m_boards ? &*m_boards : nullptr;
    const LoadReport report = nimbar::LoadFiles(m_detail.paths, m_data, options, [this] {
        QCoreApplication::processEvents();
        return !m_closing;
    });
    // Any outcome but a complete load with a summary ends detail mode and empties the chart.
    if (report.outcome != LoadOutcome::Loaded || !m_data.summary) {
        m_detail.clear();
        m_chart->clearSeries();
        showStatus(report.statusLine());
        return;
    }
    // Recording the window and envelope gives the next detailWindow call what is now drawn to
    // compare against.
    m_detail.loaded = window;
    m_detail.envelope = m_data.summary->envelope;
    // The axes stay where the user put them; a zoom made meanwhile is read in its turn.
    redraw();
    showStatus(report.statusLine());
    // Restarting the timer catches a zoom made while this part was loading.
    m_detailTimer->start();
}

void TFormB::redraw() {
    m_chart->showData(m_data);
}

// A new subsampling value makes the drawn data stale: detail, data series and chart are cleared,
// and this handler reloads nothing.
void TFormB::UpDown1Click() {
    if (m_loading)
        return;
    m_detail.clear();
    m_data.clearSeries();
    m_chart->clearSeries();
}

void TFormB::CheckBox0Click(int series) {
    // The tag read from the box is checked against the channel range before use.
    if (series < 0 || series >= kChannelCount)
        return;
    m_chart->setSeriesVisible(series,
                              m_channelBoxes[static_cast<std::size_t>(series)]->isChecked());
}

void TFormB::ChkViewP1Click() {
    m_chart->setMarkersVisible(m_viewPoints->isChecked());
}

// X is formatted by the current X mode, Y to three decimals; nothing updates without data or
// outside the plot.
void TFormB::ChartDMouseMove(const QPoint& position) {
    if (m_data.points() == 0 || !m_chart->insidePlot(position))
        return;
    m_lblX->setText(FormatXValue(m_chart->xAtPixel(position.x()), m_data.xMode).trimmed());
    m_lblY->setText(QString::asprintf("%.3f", m_chart->yAtPixel(position.y())));
}

// True only for a right press outside the plot area; the caller then opens the menu.
bool TFormB::ChartDMouseDown(Qt::MouseButton button, const QPoint& position) {
    return button == Qt::RightButton && !m_chart->insidePlot(position);
}

void TFormB::BtZoomInClick() {
    showStatus({});
    EnableTools(false);
    // Each end moves in by 10 % of the range: an X range 0 to 100 becomes 10 to 90. With detail
    // active this restarts the detail timer.
    m_chart->zoomPercent(110);
    EnableTools(true);
}

void TFormB::BtZoomOutClick() {
    showStatus({});
    EnableTools(false);
    // Each end moves out by 10 %: 0 to 100 becomes -10 to 110.
    m_chart->zoomPercent(90);
    EnableTools(true);
}

void TFormB::BtAutoClick() {
    showStatus({});
    EnableTools(false);
    // In Auto the whole range comes back from the files.
    if (m_detail.isActive() && !m_loading &&
        (m_detail.loaded.from != m_detail.whole.from || m_detail.loaded.to != m_detail.whole.to))
        loadPart(m_detail.whole);
    {
        // This undoZoom must not restart the detail timer.
        const QScopedValueRollback<bool> own(m_settingRange, true);
        m_chart->undoZoom();
    }
    EnableTools(true);
}

// Smooths the Y values of visible series in place in m_data, so each click smooths already
// smoothed values again.
void TFormB::BtSmthClick() {
    if (m_loading)
        return;
    for (int i = 0; i < kChannelCount; ++i)
        if (m_chart->seriesVisible(i))
            smoothSeries(m_data.series[static_cast<std::size_t>(i)].y);
    redraw();
}

// Each note line is inserted before the last two lines, the closing rule; as the list grows the
// insert point moves down, so notes keep their order.
void TFormB::GetAverage1Click() {
    if (m_data.points() == 0)
        return;
    QStringList lines = statisticsMemoLines(m_data, m_korean);
    for (const QString& note : noteMemoLines(m_data, m_korean))
        lines.insert(lines.size() - 2, note); // above the closing rule
    m_memo->setPlainText(lines.join('\n'));
    m_memo->show();
    m_memo->raise();
}

void TFormB::Memo1DblClick() {
    m_memo->clear();
    m_memo->hide();
}

// Only a double-click on the memo's viewport is consumed; every other event goes on as usual.
bool TFormB::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_memo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        Memo1DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormB::ModifyTitles1Click() {
    TDlgTitle dialog(m_data.chartTitle, m_data.xAxisTitle, m_data.yAxisTitle, this);
    // Cancelling leaves the titles unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_data.chartTitle = dialog.chartTitle();
    m_data.xAxisTitle = dialog.xAxisTitle();
    m_data.yAxisTitle = dialog.yAxisTitle();
    m_chart->setTitles(m_data.chartTitle, m_data.xAxisTitle, m_data.yAxisTitle);
}

void TFormB::BtClipboardClick() {
    // Copies the chart as a pixmap at its current widget size.
    QApplication::clipboard()->setPixmap(m_chart->toPixmap(m_chart->width(), m_chart->height()));
}

// An empty string means no file was chosen, either by cancelling or by leaving the selection
// empty.
QString TFormB::chooseSaveFile(const QString& filter) {
    if (m_chooser)
        return m_chooser(filter);
    m_saveDialog->setNameFilter(filter);
    if (m_saveDialog->exec() != QDialog::Accepted || m_saveDialog->selectedFiles().isEmpty())
        return {};
    return m_saveDialog->selectedFiles().front();
}

void TFormB::BtTXTClick() {
    if (m_data.points() == 0 || m_loading)
        return;
    exportChart(chooseSaveFile("TXT file(*.TXT)"), ".TXT", &ExportBrowserTxt);
}

void TFormB::BtXLSClick() {
    // The workbook of today's spreadsheet programs first; the 1997 format for older ones.
    const QString chosen =
        chooseSaveFile("Excel workbook (*.xlsx);;Excel 97-2003 spreadsheet (*.xls *.XLS)");
    // Only a name with an .xls suffix, in any case, gets the 1997 format; any other, an empty one
    // included, goes to exportAnalysis as .xlsx.
    if (QFileInfo(chosen.trimmed()).suffix().compare("xls", Qt::CaseInsensitive) == 0)
        exportChart(chosen, ".XLS", &ExportBrowserXls);
    else
        exportAnalysis(chosen, ".xlsx");
}

void TFormB::BtHDF5Click() {
    exportAnalysis(chooseSaveFile("HDF5 file (*.h5 *.hdf5)"), ".h5");
}

// Writes the recordings of the loaded files to XLSX or HDF5; it needs drawn data and the paths of
// a successful load.
void TFormB::exportAnalysis(const QString& chosen, const QString& extension) {
    if (m_data.points() == 0 || m_loading || m_loadedPaths.isEmpty())
        return;
    QString name = chosen.trimmed();
    const QString suffix = QFileInfo(name).suffix().toLower();
    // XLSX names always pass through exportFileName; for HDF5 a name with an .h5 or .hdf5 suffix
    // is kept as it is, and any other passes through with .h5.
    if (extension == ".xlsx" || (suffix != "h5" && suffix != "hdf5"))
        name = exportFileName(name, extension);
    if (name.isEmpty())
        return;
    // Every record of the files loaded, not only the points drawn; read again as it is written.
    QScopedValueRollback<bool> busy(m_loading, true);
    AnalysisOptions options;
    // With Auto checked every record is exported (subsampling 1); otherwise the spin box value
    // applies.
    options.subsampling = m_autoSubsampling->isChecked() ? 1 : m_subsampling->value();
    options.korean = m_korean;
    options.settingsPath = m_settingsPath;
    options.program = QCoreApplication::applicationName();
    const LoadPump pump = [this] {
        QCoreApplication::processEvents();
        return !m_closing;
    };
    // The board character is left null; the loaded paths alone identify the data.
    const AnalysisBoard board{QChar(), m_loadedPaths};
    const AnalysisReport report = extension == ".xlsx" ? exportXlsx(board, name, options, pump)
                                                       : exportHdf5({board}, name, options, pump);
    showStatus(report.written ? savedAsText(name, m_korean) : saveErrorText(name, m_korean));
}

// Shared by the TXT and XLS buttons: derives the file name, then runs the given writer over the
// drawn data set.
void TFormB::exportChart(const QString& chosen, const QString& extension,
                         ExportResult (*write)(const BrowserDataSet&, const QString&, bool,
                                               const LoadPump&)) {
    if (m_data.points() == 0 || m_loading)
        return;
    const QString name = exportFileName(chosen, extension);
    if (name.isEmpty())
        return;
    // The export turns the event loop; nothing may change the data set meanwhile.
    QScopedValueRollback<bool> busy(m_loading, true);
    // This pump always returns true, so closing the dialog does not stop an export the way it
    // stops a load.
    const ExportResult result = write(m_data, name, m_korean, [] {
        QCoreApplication::processEvents();
        return true;
    });
    showStatus(result.status);
}

} // namespace nimbar
