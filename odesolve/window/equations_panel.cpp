/*
 * Makes a scrollable tab of text boxes for the equations, their starting values and a varying list
 * of named parameters with sliders. The boxes themselves hold the texts: Formulas, StartingValues
 * and Parameters read them afresh on each call, so Build must have made the boxes first. A
 * parameter's value box and its slider follow each other through followValue and slid, each
 * silencing the widget it writes to so that the change does not come back. Whatever adds, removes
 * or renames rows ends in nameRows, which reports it with ParametersChanged. separator_ is the
 * decimal separator used for reading and writing numbers.
 */
#include "odesolve/window/equations_panel.h"

#include "odesolve/formulas/parameter_slider.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <utility>

#include "platform/errors.h"
#include "platform/floatconv.h"
#include "platform/onelinebox.h"

#include <algorithm>
#include <cmath>

namespace odesolve {

EquationsPanel::EquationsPanel(const std::string& sep, QWidget* parent, TabContents contents)
    : QScrollArea(parent), separator_(sep)
{
    setObjectName(QStringLiteral("Equations"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Held hidden until the tab is first shown.
    inner_ = new QWidget(this);
    inner_->hide();
    // Otherwise the boxes are made by a later Build, at the latest in showEvent; the box pointers
    // are set nowhere else.
    if (contents == TabContents::Now) Build();
}

void EquationsPanel::Build()
{
    // A second call does nothing, so showEvent can call this every time.
    if (Built()) return;
    const std::string& sep = separator_;
    // Grid rows: 0 for the buttons, 1 to kMaxEquations for the equations, then the parameter
    // heading, the parameter rows, the help text and an empty row that takes the spare height.
    // With ten equations these last four are rows 11 to 14.
    auto* grid = new QGridLayout(inner_);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);

    buttons_ = new QHBoxLayout;
    // The buttons start without a parent; adding their layout to the grid below hands them to
    // inner_, which then owns them.
    const auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setObjectName(QString::fromLatin1(name));
        buttons_->addWidget(b);
        return b;
    };
    BuiltIn = button("BuiltIn", "Built-in model");
    CopySystem = button("CopySystem", "Copy system");
    PasteSystem = button("PasteSystem", "Paste system");
    Examples = button("Examples", "Examples");
    buttons_->addStretch(1);
    grid->addLayout(buttons_, 0, 0, 1, 4);

    const QString help = QString::fromStdString(FormulaHelp(sep));
    for (int i = 0; i < kMaxEquations; ++i) {
        const QString n = QString::number(i + 1);
        auto* label = new QLabel(QStringLiteral("y%1' =").arg(n));
        auto* formula = new QLineEdit;
        formula->setObjectName(QStringLiteral("Formula%1").arg(n));
        formula->setAccessibleName(QStringLiteral("y%1'").arg(n));
        formula->setToolTip(help);
        label->setBuddy(formula);
        auto* startLabel = new QLabel(QStringLiteral("y%1(x0) =").arg(n));
        auto* start = new QLineEdit;
        start->setObjectName(QStringLiteral("Start%1").arg(n));
        start->setAccessibleName(QStringLiteral("y%1(x0)").arg(n));
        start->setMaximumWidth(64);
        platform::KeepNumberBox(start);
        startLabel->setBuddy(start);
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(formula, i + 1, 1);
        grid->addWidget(startLabel, i + 1, 2);
        grid->addWidget(start, i + 1, 3);
        Formula[static_cast<std::size_t>(i)] = formula;
        StartingValue[static_cast<std::size_t>(i)] = start;
        FormulaLabel[static_cast<std::size_t>(i)] = label;
        StartLabel[static_cast<std::size_t>(i)] = startLabel;
    }
    grid->setColumnStretch(1, 1);

    auto* parameters = new QHBoxLayout;
    parameters->addWidget(new QLabel(QStringLiteral("Parameters")));
    AddParameter = new QPushButton(QStringLiteral("Add parameter"));
    AddParameter->setObjectName(QStringLiteral("AddParameter"));
    parameters->addWidget(AddParameter);
    parameters->addStretch(1);
    grid->addLayout(parameters, kMaxEquations + 1, 0, 1, 4);
    parameterRows_ = new QVBoxLayout;
    parameterRows_->setSpacing(2);
    grid->addLayout(parameterRows_, kMaxEquations + 2, 0, 1, 4);

    Help = new QLabel(help);
    Help->setObjectName(QStringLiteral("Help"));
    Help->setWordWrap(true);
    grid->addWidget(Help, kMaxEquations + 3, 0, 1, 4);
    grid->setRowStretch(kMaxEquations + 4, 1);

    // Has to come after the boxes, AddParameter and parameterRows_ exist: it fills the boxes and,
    // through SetParameters, reaches nameRows, which enables or disables AddParameter.
    SetBuiltIn();
    connect(BuiltIn, &QPushButton::clicked, this, &EquationsPanel::SetBuiltIn);
    connect(AddParameter, &QPushButton::clicked, this, [this] {
        if (Parameter.size() >= static_cast<std::size_t>(kMaxParameters)) return;
        // The starting texts are whole numbers, so they read the same with either decimal
        // separator, and 1 lies inside 0 to 10, so the slider works at once.
        const std::string one = "1";
        ParameterRow& row = addRow({newName(), one, "0", "10"});
        // addRow neither names the row for accessibility nor emits ParametersChanged; this does
        // both, once the row is in Parameter.
        nameRows();
        row.Name->setFocus();
        row.Name->selectAll();
        ensureWidgetVisible(row.Row);
    });
}

// The last item of the layout is the stretch, so inserting before it keeps the new button next to
// the others on the left. Needs Build to have made buttons_.
void EquationsPanel::AddButton(QPushButton* button) { buttons_->insertWidget(buttons_->count() - 1, button); }

namespace {

QLineEdit* NumberBox(const std::string& text, int width)
{
    auto* box = new QLineEdit(QString::fromStdString(text));
    box->setMaximumWidth(width);
    platform::KeepNumberBox(box);
    return box;
}

} // namespace

// k1, k2, ...: the first not yet taken.
std::string EquationsPanel::newName() const
{
    // Ends because the rows are finite: with k1 and k3 present, n = 2 is free and k2 is returned.
    // Names are compared exactly as typed.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("k%1").arg(n);
        if (std::none_of(Parameter.begin(), Parameter.end(), [&](const ParameterRow& r) { return r.Name->text() == name; }))
            return name.toStdString();
    }
}

ParameterRow& EquationsPanel::addRow(const ParameterTexts& texts)
{
    ParameterRow row;
    row.Row = new QWidget;
    auto* line = new QHBoxLayout(row.Row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    row.Name = new QLineEdit(QString::fromStdString(texts.Name));
    row.Name->setMaximumWidth(72);
    row.Value = NumberBox(texts.Value, 96);
    row.Slider = new QSlider(Qt::Horizontal);
    row.Slider->setRange(0, kSliderSteps);
    row.Slider->setSingleStep(1);
    row.Slider->setPageStep(10);
    row.Slider->setMinimumWidth(80);
    row.From = NumberBox(texts.From, 56);
    row.To = NumberBox(texts.To, 56);
    row.Remove = new QPushButton(QStringLiteral("Remove"));
    line->addWidget(row.Name);
    line->addWidget(new QLabel(QStringLiteral("=")));
    line->addWidget(row.Value);
    line->addWidget(row.Slider, 1);
    line->addWidget(new QLabel(QStringLiteral("from")));
    line->addWidget(row.From);
    line->addWidget(new QLabel(QStringLiteral("to")));
    line->addWidget(row.To);
    line->addWidget(row.Remove);
    parameterRows_->addWidget(row.Row);
    row.Row->show(); // now, not once the event loop comes round
    // The list keeps a copy of the pointers only; the widgets belong to row.Row, and through the
    // layout to the panel.
    Parameter.push_back(row);

    // The handlers know their row by its widget, not by index or reference, since erasing an
    // earlier row shifts the elements of Parameter.
    QWidget* const key = row.Row;
    const auto of = [this, key]() -> const ParameterRow* {
        for (const ParameterRow& r : Parameter)
            if (r.Row == key) return &r;
        // A removed row's widgets live on until deleteLater takes effect; a signal from them finds
        // no row and is ignored.
        return nullptr;
    };
    connect(row.Name, &QLineEdit::textChanged, this, [this] { nameRows(); });
    for (QLineEdit* box : {row.Value, row.From, row.To})
        connect(box, &QLineEdit::textChanged, this, [this, of] {
            if (const ParameterRow* r = of()) followValue(*r);
        });
    connect(row.Slider, &QSlider::valueChanged, this, [this, of](int position) {
        if (const ParameterRow* r = of()) slid(*r, position);
    });
    connect(row.Slider, &QSlider::sliderReleased, this, &EquationsPanel::ParameterReleased);
    connect(row.Remove, &QPushButton::clicked, this, [this, key] { removeRow(key); });
    // The connections are made after the texts were set, so nothing has placed the slider yet.
    followValue(Parameter.back());
    return Parameter.back();
}

void EquationsPanel::removeRow(QWidget* key)
{
    const auto at = std::find_if(Parameter.begin(), Parameter.end(), [&](const ParameterRow& r) { return r.Row == key; });
    if (at == Parameter.end()) return;
    // Taken before the erase, which invalidates the iterator; afterwards the same index is the row
    // that followed, if there was one.
    const std::size_t index = static_cast<std::size_t>(at - Parameter.begin());
    Parameter.erase(at);
    key->deleteLater(); // its button is still being clicked
    key->hide();
    nameRows();
    // The focus to the row that takes its place, else to "Add parameter".
    if (index < Parameter.size()) Parameter[index].Name->setFocus();
    else if (!Parameter.empty()) Parameter.back().Name->setFocus();
    else AddParameter->setFocus();
}

void EquationsPanel::nameRows()
{
    // Numbers follow the position in the list, so after the second of three rows goes, the third
    // becomes "Parameter 2 name". A row with an empty name box lends its other widgets "Parameter
    // 2" instead.
    for (std::size_t i = 0; i < Parameter.size(); ++i) {
        const ParameterRow& r = Parameter[i];
        const QString n = QString::number(i + 1);
        const QString name = r.Name->text().isEmpty() ? QStringLiteral("Parameter %1").arg(n) : r.Name->text();
        r.Name->setAccessibleName(QStringLiteral("Parameter %1 name").arg(n));
        r.Value->setAccessibleName(name);
        r.Slider->setAccessibleName(name + QStringLiteral(" slider"));
        r.From->setAccessibleName(name + QStringLiteral(" from"));
        r.To->setAccessibleName(name + QStringLiteral(" to"));
        r.Remove->setAccessibleName(QStringLiteral("Remove ") + name);
    }
    AddParameter->setEnabled(Parameter.size() < static_cast<std::size_t>(kMaxParameters));
    emit ParametersChanged();
}

namespace {

// False for text that is no number and also for an infinity or NaN; out may have been written even
// then, so use it only on true.
bool ReadBox(const QLineEdit* box, const std::string& sep, double& out)
{
    try {
        out = platform::StrToFloat(box->text().toStdString(), sep);
        return std::isfinite(out);
    } catch (const platform::Error&) {
        return false;
    }
}

} // namespace

void EquationsPanel::followValue(const ParameterRow& r)
{
    double from = 0, to = 0, value = 0;
    // The comparison is strict: 5 to 5 and 10 to 0 both disable the slider. An unreadable value
    // alone leaves it enabled where it stands.
    const bool range = ReadBox(r.From, separator_, from) && ReadBox(r.To, separator_, to) && from < to;
    r.Slider->setEnabled(range); // no steps over a range that is none
    if (!range || !ReadBox(r.Value, separator_, value)) return;
    // Unblocked, setValue would emit valueChanged, and slid would replace the typed value by the
    // text of the nearest slider step.
    const QSignalBlocker quiet(r.Slider); // the value stays as typed
    r.Slider->setValue(SliderPosition(value, from, to));
}

void EquationsPanel::slid(const ParameterRow& r, int position)
{
    double from = 0, to = 0;
    if (!ReadBox(r.From, separator_, from) || !ReadBox(r.To, separator_, to) || !(from < to)) return;
    {
        // Keeps textChanged from calling followValue, which would set the slider again while it is
        // being moved.
        const QSignalBlocker quiet(r.Value);
        r.Value->setText(QString::fromStdString(SliderValueText(from, to, position, separator_)));
    }
    // True during a drag, which ends with ParameterReleased; false for a move by keys, which has
    // no release to follow it.
    emit ParameterMoved(r.Slider->isSliderDown());
}

TParameterTexts EquationsPanel::Parameters() const
{
    TParameterTexts texts;
    for (const ParameterRow& r : Parameter)
        texts.push_back({r.Name->text().toStdString(), r.Value->text().toStdString(), r.From->text().toStdString(),
                         r.To->text().toStdString()});
    return texts;
}

void EquationsPanel::SetParameters(const TParameterTexts& parameters)
{
    // Deletes at once, unlike removeRow, so this must not run inside a signal from one of the
    // rows' own widgets. The pointers in Parameter dangle until the clear.
    for (const ParameterRow& r : Parameter) delete r.Row;
    Parameter.clear();
    // Texts beyond kMaxParameters are dropped.
    for (std::size_t i = 0; i < parameters.size() && i < static_cast<std::size_t>(kMaxParameters); ++i)
        addRow(parameters[i]);
    nameRows();
}

void EquationsPanel::showEvent(QShowEvent* event)
{
    // The rows go into the scroll area when first shown: laying out the
    // wrapped help text is most of what the window would otherwise do for
    // this tab before it first appears.
    Build(); // still to be made if shown before it was asked for
    // Only the first show finds inner_ set; setWidget then gives the scroll area ownership. Build
    // lays its grid on inner_, so it has to run before this.
    if (inner_) setWidget(std::exchange(inner_, nullptr));
    QScrollArea::showEvent(event);
}

TEquationTexts EquationsPanel::Formulas() const
{
    TEquationTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = Formula[i]->text().toStdString();
    return texts;
}

TEquationTexts EquationsPanel::StartingValues() const
{
    TEquationTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = StartingValue[i]->text().toStdString();
    return texts;
}

void EquationsPanel::SetBuiltIn()
{
    const TEquationTexts formulas = BuiltInFormulas(separator_);
    const TEquationTexts starts = BuiltInStartingValues(separator_);
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        Formula[i]->setText(QString::fromStdString(formulas[i]));
        StartingValue[i]->setText(QString::fromStdString(starts[i]));
    }
    // The built-in formulas name only y1 to y3 and f1, so they need no parameters.
    // ParametersChanged is emitted even if there were none.
    SetParameters({});
}

void EquationsPanel::FollowSeparator(const std::string& sep)
{
    if (sep == separator_) return;
    // Both versions are needed before separator_ changes: a box that still holds the built-in text
    // is rewritten, 0.135 becoming 0,135 for a comma, while an edited formula stays as typed.
    const TEquationTexts before = BuiltInFormulas(separator_), after = BuiltInFormulas(sep);
    for (std::size_t i = 0; i < before.size(); ++i)
        if (Formula[i]->text().toStdString() == before[i]) Formula[i]->setText(QString::fromStdString(after[i]));
    separator_ = sep;
    Help->setText(QString::fromStdString(FormulaHelp(sep)));
    for (QLineEdit* f : Formula) f->setToolTip(Help->text());
}

void EquationsPanel::ShowUsed(int numEq)
{
    // With numEq = 3, the labels of rows 4 and up are greyed. The boxes stay editable and keep
    // their texts; only their accessible description says they are unused.
    for (int i = 0; i < kMaxEquations; ++i) {
        const bool used = i < numEq;
        const auto k = static_cast<std::size_t>(i);
        FormulaLabel[k]->setEnabled(used);
        StartLabel[k]->setEnabled(used);
        const QString note = used ? QString() : QStringLiteral("Not used: above NumEq");
        Formula[k]->setAccessibleDescription(note);
        StartingValue[k]->setAccessibleDescription(note);
    }
}

int EquationsPanel::UsedRows(const std::string& text, const std::string& sep)
{
    try {
        const double n = std::trunc(platform::StrToFloat(text, sep));
        // NaN has to be caught here: clamp would pass it through, and converting it to int is
        // undefined. Otherwise the fraction is cut off first and the result limited, so 2.9 gives
        // 2, -1 gives 0 and 25 gives kMaxEquations.
        if (std::isnan(n)) return kMaxEquations;
        return static_cast<int>(std::clamp(n, 0.0, static_cast<double>(kMaxEquations)));
    } catch (const platform::Error&) {
        return kMaxEquations; // the run will say what is wrong with it
    }
}

} // namespace odesolve
