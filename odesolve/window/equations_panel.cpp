#include "odesolve/window/equations_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

#include "platform/errors.h"
#include "platform/floatconv.h"
#include "platform/onelinebox.h"

#include <algorithm>
#include <cmath>

EquationsPanel::EquationsPanel(const std::string& sep, QWidget* parent) : QScrollArea(parent), separator_(sep)
{
    setObjectName(QStringLiteral("Equations"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Held hidden until the tab is first shown.
    auto* inner = new QWidget(this);
    inner->hide();
    inner_ = inner;
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    BuiltIn = button("BuiltIn", "Built-in model");
    CopySystem = button("CopySystem", "Copy system");
    PasteSystem = button("PasteSystem", "Paste system");
    Examples = button("Examples", "Examples");
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 0, 1, 4);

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

    Help = new QLabel(help);
    Help->setObjectName(QStringLiteral("Help"));
    Help->setWordWrap(true);
    grid->addWidget(Help, kMaxEquations + 1, 0, 1, 4);
    grid->setRowStretch(kMaxEquations + 2, 1);

    SetBuiltIn();
    connect(BuiltIn, &QPushButton::clicked, this, &EquationsPanel::SetBuiltIn);
}

void EquationsPanel::showEvent(QShowEvent* event)
{
    // The rows go into the scroll area when first shown: laying out the
    // wrapped help text is most of what the window would otherwise do for
    // this tab before it first appears.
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

TParameterTexts EquationsPanel::Parameters() const { return parameters_; }

void EquationsPanel::SetParameters(const TParameterTexts& parameters) { parameters_ = parameters; }

void EquationsPanel::SetBuiltIn()
{
    const TEquationTexts formulas = BuiltInFormulas(separator_);
    const TEquationTexts starts = BuiltInStartingValues(separator_);
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        Formula[i]->setText(QString::fromStdString(formulas[i]));
        StartingValue[i]->setText(QString::fromStdString(starts[i]));
    }
}

void EquationsPanel::FollowSeparator(const std::string& sep)
{
    if (sep == separator_) return;
    const TEquationTexts before = BuiltInFormulas(separator_), after = BuiltInFormulas(sep);
    for (std::size_t i = 0; i < before.size(); ++i)
        if (Formula[i]->text().toStdString() == before[i]) Formula[i]->setText(QString::fromStdString(after[i]));
    separator_ = sep;
    Help->setText(QString::fromStdString(FormulaHelp(sep)));
    for (QLineEdit* f : Formula) f->setToolTip(Help->text());
}

void EquationsPanel::ShowUsed(int numEq)
{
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
        if (std::isnan(n)) return kMaxEquations;
        return static_cast<int>(std::clamp(n, 0.0, static_cast<double>(kMaxEquations)));
    } catch (const platform::Error&) {
        return kMaxEquations; // the run will say what is wrong with it
    }
}
