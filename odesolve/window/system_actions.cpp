#include "odesolve/window/system_actions.h"

#include "odesolve/run/examples.h"
#include "odesolve/window/form1.h"

#include "platform/errorbox.h"
#include "platform/localenumbers.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>

namespace odesolve {

namespace {

std::string Separator() { return platform::LocaleDecimalSeparator().toStdString(); }

std::array<QLineEdit*, 5> Inputs(const TForm1& form)
{
    return {form.Edit1, form.Edit2, form.Edit3, form.Edit4, form.Edit5};
}

// Chooses `name` on the plot's axis: a choice the last run lacks is added,
// quietly, for the next run to keep (the plot shown stays as it is). The
// choices stay in component order, x first.
void ChooseAxis(QComboBox* axis, const QString& name)
{
    if (axis->findText(name) < 0) {
        const QSignalBlocker quiet(axis);
        const int component = name.mid(1).toInt();
        for (int i = axis->count(); i <= component; ++i) axis->addItem(QStringLiteral("y%1").arg(i));
        axis->setCurrentIndex(axis->findText(name));
        return;
    }
    axis->setCurrentIndex(axis->findText(name));
}

} // namespace

SystemActions::SystemActions(TForm1& form) : QObject(&form), form_(form)
{
    EquationsPanel* panel = form.Equations;
    ExamplesMenu = new QMenu(panel->Examples);
    ExamplesMenu->setObjectName(QStringLiteral("ExamplesMenu"));
    for (std::size_t i = 0; i < ExampleCount(); ++i)
        connect(ExamplesMenu->addAction(QString::fromUtf8(ExampleName(i))), &QAction::triggered, this, [this, i] {
            fillWhenIdle(ExampleSetup(i, Separator()));
        });
    panel->Examples->setMenu(ExamplesMenu);
    connect(panel->CopySystem, &QPushButton::clicked, this, [this] { platform::Guarded([this] { copySystem(); }); });
    connect(panel->PasteSystem, &QPushButton::clicked, this, [this] { platform::Guarded([this] { pasteSystem(); }); });
}

SystemSetup SystemActions::Setup() const
{
    SystemSetup setup;
    const auto inputs = Inputs(form_);
    for (std::size_t i = 0; i < inputs.size(); ++i) setup.Inputs[i] = inputs[i]->text().toStdString();
    setup.Formulas = form_.Equations->Formulas();
    setup.StartingValues = form_.Equations->StartingValues();
    setup.Parameters = form_.Equations->Parameters();
    setup.HorizontalAxis = form_.Chart->HorizontalAxis->currentText().toStdString();
    return setup;
}

void SystemActions::Fill(const SystemSetup& setup)
{
    const std::string sep = Separator();
    form_.Equations->FollowSeparator(sep);
    const auto inputs = Inputs(form_);
    for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i]->setText(QString::fromStdString(setup.Inputs[i]));
    for (std::size_t i = 0; i < setup.Formulas.size(); ++i) {
        form_.Equations->Formula[i]->setText(QString::fromStdString(setup.Formulas[i]));
        form_.Equations->StartingValue[i]->setText(QString::fromStdString(setup.StartingValues[i]));
    }
    form_.Equations->SetParameters(setup.Parameters);
    if (!setup.HorizontalAxis.empty())
        ChooseAxis(form_.Chart->HorizontalAxis, QString::fromStdString(setup.HorizontalAxis));
}

void SystemActions::copySystem()
{
    const std::string sep = Separator();
    form_.Equations->FollowSeparator(sep); // the model's texts in today's format
    QGuiApplication::clipboard()->setText(QString::fromStdString(SystemText(Setup(), sep)));
}

void SystemActions::pasteSystem()
{
    // Read whole before any box changes: a refused text leaves them all.
    fillWhenIdle(ReadSystemText(QGuiApplication::clipboard()->text().toStdString(), Separator()));
}

void SystemActions::fillWhenIdle(const SystemSetup& setup)
{
    // A short run without its dialog (a plot's second pass, a slider's run)
    // may still be going: the boxes change once it is over, not never.
    if (form_.Running()) {
        QTimer::singleShot(10, this, [this, setup] { fillWhenIdle(setup); });
        return;
    }
    Fill(setup);
}

} // namespace odesolve
