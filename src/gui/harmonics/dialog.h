// The modal add-harmonic dialog: an order picked from the free orders, a
// typed proportion and phase, checked when the user confirms.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

struct DialogUi;

class Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent);
    ~Dialog() override;

    void apply_language();
    void fill_order_list();
    void restore_order(const QString &order);
    // Removes the first entry with that text, if there is one.
    void take_order(const QString &order);
    QStringList order_entries() const;
    void set_order_entries(const QStringList &entries);
    // Each showing starts in the proportion field, its text selected, with
    // OK the default button: Enter confirms (after the checks), Escape cancels.
    void start_in_proportion();
    QString order_text() const;
    QString amplitude_text() const;
    QString phase_text() const;

private slots:
    void on_dialog_ok_clicked();
    void on_dialog_cancel_clicked();

private:
    QString chosen_order;
    DialogUi *ui;
};
