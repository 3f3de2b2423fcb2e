#include "Resource.h"
#include "afxdlg.h"
#include "afxres.h"

namespace {

using M = MenuItemResource;

std::vector<MenuItemResource> documentMenu()
{
    return {
        M::Popup("&Datei",
                 {M::Item("Ö&ffnen...\tStrg+O", ID_FILE_OPEN), M::Item("&Schließen", ID_FILE_CLOSE),
                  M::Item("S&peichern\tStrg+S", ID_FILE_SAVE), M::Item("Speichern &unter...", ID_FILE_SAVE_AS),
                  M::Item("Schritte speichern…", ID_FILE_SAVE_STEPS),
                  M::Item("Schritte anwenden…", ID_FILE_APPLY_STEPS), M::Separator(),
                  M::Item("&Drucken...\tStrg+P", ID_FILE_PRINT), M::Item("Sei&tenansicht", ID_FILE_PRINT_PREVIEW),
                  M::Item("Drucker&einrichtung...", ID_FILE_PRINT_SETUP), M::Separator(),
                  M::Item("Letzte Datei", ID_FILE_MRU_FILE1, true), M::Separator(), M::Item("&Beenden", ID_APP_EXIT)}),
        M::Popup("&Bearbeiten",
                 {M::Item("&Rückgängig\tStrg+Z", ID_EDIT_UNDO), M::Item("Schritt zurück\tStrg+Alt+Z", ID_STEP_BACK),
                  M::Item("Schritt vor\tStrg+Umschalt+Z", ID_STEP_FORWARD), M::Separator(),
                  M::Item("&Ausschneiden\tStrg+X", ID_EDIT_CUT), M::Item("&Kopieren\tStrg+C", ID_EDIT_COPY),
                  M::Item("E&infügen\tStrg+V", ID_EDIT_PASTE), M::Separator(),
                  M::Item("Punkt verschieben, Typ A", ID_TOOL_POINT_A),
                  M::Item("Punkt verschieben, Typ  B", ID_TOOL_POINT_B), M::Item("Kurve verschieben", ID_TOOL_CURVE),
                  M::Item("Vegrößern / Verkleinern", ID_TOOL_SCALE), M::Separator(),
                  M::Item("&Glatt verzerren", ID_EDIT_SMOOTH)}),
        M::Popup("&Ansicht", {M::Item("&Symbolleiste", ID_VIEW_TOOLBAR), M::Item("S&tatusleiste", ID_VIEW_STATUS_BAR),
                              M::Item("&Verlauf", ID_VIEW_HISTORY), M::Separator(),
                              M::Item("&Ganzes Bild\tStrg+0", ID_VIEW_ZOOM_FIT),
                              M::Item("&Originalgröße\tStrg+1", ID_VIEW_ZOOM_ACTUAL),
                              M::Item("&Hineinzoomen\tStrg++", ID_VIEW_ZOOM_IN),
                              M::Item("&Herauszoomen\tStrg+-", ID_VIEW_ZOOM_OUT)}),
        M::Popup("&Fenster",
                 {M::Item("Neues &Fenster", ID_WINDOW_NEW), M::Item("Über&lappend", ID_WINDOW_CASCADE),
                  M::Item("&Nebeneinander", ID_WINDOW_TILE_HORZ), M::Item("&Symbole anordnen", ID_WINDOW_ARRANGE)}),
        M::Popup("&?", {M::Item("Hife", ID_HELP), M::Item("&Hilfethemen", ID_HELP_FINDER), M::Separator(),
                        M::Item("Inf&o über Morvane...", ID_APP_ABOUT)}),
    };
}

// The main frame's menu, and each document type's menu and strings.
void registerMenus(ResourceTable& r)
{
    r.menus[IDR_MAINFRAME] = {
        M::Popup("&Datei",
                 {M::Item("Ö&ffnen...\tStrg+O", ID_FILE_OPEN), M::Separator(),
                  M::Item("Drucker&einrichtung...", ID_FILE_PRINT_SETUP), M::Separator(),
                  M::Item("Letzte Datei", ID_FILE_MRU_FILE1, true), M::Separator(), M::Item("&Beenden", ID_APP_EXIT)}),
        M::Popup("&Ansicht", {M::Item("&Symbolleiste", ID_VIEW_TOOLBAR), M::Item("S&tatusleiste", ID_VIEW_STATUS_BAR),
                              M::Item("&Verlauf", ID_VIEW_HISTORY)}),
        M::Popup("&?", {M::Item("Hilfe", ID_HELP), M::Item("&Hilfethemen", ID_HELP_FINDER), M::Separator(),
                        M::Item("Inf&o über Morvane...", ID_APP_ABOUT)}),
    };
    for (const DocumentType& type : DocumentTypes()) {
        r.menus[type.resourceId] = documentMenu();
        r.strings[type.resourceId] = DocumentStringsOf(type);
    }
}

void registerAcceleratorsAndToolbar(ResourceTable& r)
{
    r.accelerators[IDR_MAINFRAME] = {
        {'C', true, false, ID_EDIT_COPY},
        {'O', true, false, ID_FILE_OPEN},
        {'P', true, false, ID_FILE_PRINT},
        {'S', true, false, ID_FILE_SAVE},
        {VK_F1, false, false, ID_HELP},
        {VK_F1, false, true, ID_CONTEXT_HELP},
        {VK_F6, false, false, ID_NEXT_PANE},
        {VK_F6, false, true, ID_PREV_PANE},
        // The menu shows Strg+Z beside "Rückgängig"; Strg+X and Strg+V stay
        // unbound, their commands are always greyed.
        {'Z', true, false, ID_EDIT_UNDO},
        {'Z', true, false, ID_STEP_BACK, true},
        {'Z', true, true, ID_STEP_FORWARD},
        {'0', true, false, ID_VIEW_ZOOM_FIT},
        {'1', true, false, ID_VIEW_ZOOM_ACTUAL},
        {VK_OEM_PLUS, true, false, ID_VIEW_ZOOM_IN},
        {VK_ADD, true, false, ID_VIEW_ZOOM_IN},
        {VK_OEM_MINUS, true, false, ID_VIEW_ZOOM_OUT},
        {VK_SUBTRACT, true, false, ID_VIEW_ZOOM_OUT},
    };

    r.toolbars[IDR_MAINFRAME] = {16, 15, {ID_FILE_OPEN, ID_FILE_SAVE,    ID_SEPARATOR,  ID_EDIT_CUT,
                                          ID_EDIT_COPY, ID_EDIT_PASTE,   ID_SEPARATOR,  ID_FILE_PRINT,
                                          ID_APP_ABOUT, ID_CONTEXT_HELP, ID_SEPARATOR,  ID_TOOL_POINT_A,
                                          ID_SEPARATOR, ID_TOOL_POINT_B, ID_SEPARATOR,  ID_TOOL_CURVE,
                                          ID_SEPARATOR, ID_TOOL_SCALE,   ID_SCALE_GROW, ID_SCALE_SHRINK}};
}

// The title, the status bar's texts and every command's prompt and tooltip.
void registerStrings(std::map<UINT, std::string>& s)
{
    s[IDR_MAINFRAME] = "Morvane";

    s[AFX_IDS_APP_TITLE] = "Morvane";
    s[AFX_IDS_IDLEMESSAGE] = "Drücken Sie F1, um Hilfe zu erhalten";
    s[AFX_IDS_HELPMODEMESSAGE] = "Wählen Sie das Objekt, zu dem Sie Hilfe wünschen.";
    s[ID_INDICATOR_EXT] = "ER";
    s[ID_INDICATOR_CAPS] = "UF";
    s[ID_INDICATOR_NUM] = "NUM";
    s[ID_INDICATOR_SCRL] = "RF";
    s[ID_INDICATOR_OVR] = "ÜB";
    s[ID_INDICATOR_REC] = "MA";

    s[ID_FILE_OPEN] = "Öffnet ein bestehendes Dokument.\nÖffnen";
    s[ID_FILE_CLOSE] = "Schließt das aktive Dokument.\nSchließen";
    s[ID_FILE_SAVE] = "Speichert das aktive Dokument.\nSpeichern";
    s[ID_FILE_SAVE_AS] = "Speichert das aktive Dokument unter neuem Namen.\nSpeichern unter";
    s[ID_FILE_PRINT_SETUP] = "Ändert den Drucker und die Druckoptionen.\nDruckereinrichtung";
    s[ID_FILE_PRINT] = "Druckt das aktive Dokument.\nDrucken";
    s[ID_FILE_PRINT_PREVIEW] = "Zeigt ganze Seiten an.\nSeitenansicht";
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE16; ++id)
        s[id] = "Öffnet dieses Dokument.";
    s[ID_EDIT_COPY] = "Kopiert die Markierung und überträgt sie in die Zwischenablage.\nKopieren";
    s[ID_EDIT_CUT] = "Entfernt die Markierung und überträgt sie in die Zwischenablage.\nAusschneiden";
    s[ID_EDIT_PASTE] = "Fügt den Inhalt der Zwischenablage ein.\nEinfügen";
    s[ID_EDIT_UNDO] = "Macht die letzte Aktion rückgängig.\nRückgängig";
    s[ID_WINDOW_NEW] = "Öffnet ein weiteres Fenster für das aktive Dokument.\nNeues Fenster";
    s[ID_WINDOW_ARRANGE] = "Ordnet die Symbole im unteren Bereich des Fensters an.\nSymbole anordnen";
    s[ID_WINDOW_CASCADE] = "Ordnet die Fenster überlappend an.\nÜberlappende Fenster";
    s[ID_WINDOW_TILE_HORZ] = "Ordnet die Fenster nebeneinander an.\nFenster nebeneinander";
    s[ID_APP_ABOUT] = "Zeigt Programm-Informationen, Versionsnummer und Copyright an.\nInfo";
    s[ID_APP_EXIT] = "Verläßt die Anwendung; fragt, ob Dokumente gespeichert werden sollen.\nBeenden";
    s[ID_HELP_FINDER] = "Listet die Hilfethemen auf.\nHilfethemen";
    s[ID_CONTEXT_HELP] = "Zeigt Hilfe zu angeklickten Schaltflächen, Menüs und Fenstern an.\nHilfe";
    s[ID_HELP] = "Zeigt Hilfe zum aktuellen Vorgang oder Befehl an.\nHilfe";
    s[ID_VIEW_TOOLBAR] = "Blendet die Symbolleiste ein oder aus.\nSymbolleiste ein-/ausschalten";
    s[ID_VIEW_STATUS_BAR] = "Blendet die Statusleiste ein oder aus.\nStatusleiste ein-/ausschalten";
    s[AFX_IDS_PREVIEW_CLOSE] = "Beendet die Seitenansicht.\nSeitenansicht beenden";

    // Standard prompts the framework keeps, though no menu here reaches them.
    s[ID_FILE_NEW] = "Erstellt ein neues Dokument.\nNeu";
    s[ID_FILE_PAGE_SETUP] = "Ändert die Seitenlayout-Einstellungen.\nSeite einrichten";
    s[ID_EDIT_CLEAR] = "Löscht die Markierung.\nLöschen";
    s[ID_EDIT_CLEAR_ALL] = "Löscht alles.\nAlles löschen";
    s[ID_EDIT_FIND] = "Sucht den angegebenen Text.\nSuchen";
    s[ID_EDIT_REPEAT] = "Wiederholt die letzte Aktion.\nWiederholen";
    s[ID_EDIT_REPLACE] = "Ersetzt einen bestimmten Text durch einen anderen.\nErsetzen";
    s[ID_EDIT_SELECT_ALL] = "Markiert das gesamte Dokument.\nAlles markieren";
    s[ID_EDIT_REDO] = "Stellt die letzte rückgängig gemachte Aktion wieder her.\nWiederherstellen";
    s[ID_WINDOW_TILE_VERT] = "Ordnet die Fenster untereinander an.\nFenster untereinander";
    s[ID_WINDOW_SPLIT] = "Teilt das aktive Fenster in Ausschnitte.\nTeilen";
    s[ID_NEXT_PANE] = "Wechselt zum nächsten Fensterausschnitt.\nNächster Ausschnitt";
    s[ID_PREV_PANE] = "Wechselt zum vorherigen Fensterausschnitt.\nVorheriger Ausschnitt";
    s[61184] = "Ändert die Fenstergröße.";
    s[61185] = "Verschiebt das Fenster.";
    s[61186] = "Verkleinert das Fenster zu einem Symbol.";
    s[61187] = "Vergrößert das Fenster zur vollen Größe.";
    s[61188] = "Wechselt zum nächsten Dokumentfenster.";
    s[61189] = "Wechselt zum vorherigen Dokumentfenster.";
    s[61190] = "Schließt das aktive Fenster und fragt, ob die Dokumente gespeichert werden sollen.";
    s[61202] = "Stellt das Fenster in seiner normalen Größe wieder her.";
    s[61203] = "Aktiviert die Task-Liste.";
    s[61215] = "Aktiviert dieses Fenster.";

    s[ID_TOOL_SCALE] = "Vergrößern oder verkleinern von Bildbereichen\nVergrößern - Verkleinern";
    s[ID_TOOL_POINT_A] = "Punkt verschieben, Typ A\nPunkt verschieben, Typ A";
    s[ID_SCALE_GROW] = "Vergrößern\nVergrößern";
    s[ID_SCALE_SHRINK] = "Verkleinern\nVerkleinern";
    s[ID_INSERT_PICTURE] = "Fügt ein Bild ein, das verändert werden soll";
    s[ID_TOOL_POINT_B] = "Punkt verschieben, Typ B\nPunkt verschieben, Typ B";
    s[ID_TOOL_CURVE] = "Kurve verschieben\nKurve verschieben";
    s[ID_FILE_SAVE_STEPS] = "Speichert die Schritte bis zum aktuellen in einer Textdatei.\nSchritte speichern";
    s[ID_FILE_APPLY_STEPS] = "Wendet die Schritte einer Textdatei auf das aktive Bild an.\nSchritte anwenden";
    s[ID_VIEW_HISTORY] = "Blendet den Verlauf der Schritte ein oder aus.\nVerlauf ein-/ausschalten";
    s[ID_STEP_BACK] = "Geht im Verlauf einen Schritt zurück.\nSchritt zurück";
    s[ID_STEP_FORWARD] = "Geht im Verlauf einen Schritt vor.\nSchritt vor";
    s[ID_EDIT_SMOOTH] =
        "Verzerrt glatt: gemittelt zwischen den Bildpunkten, wo vergrößert wird, und über die bedeckte "
        "Fläche, wo verkleinert wird\nGlatt verzerren";
    s[ID_VIEW_ZOOM_FIT] = "Zeigt das ganze Bild so groß, wie es in das Fenster passt.\nGanzes Bild";
    s[ID_VIEW_ZOOM_ACTUAL] = "Zeigt das Bild in seiner Originalgröße.\nOriginalgröße";
    s[ID_VIEW_ZOOM_IN] = "Vergrößert die Ansicht des Bildes.\nHineinzoomen";
    s[ID_VIEW_ZOOM_OUT] = "Verkleinert die Ansicht des Bildes.\nHerauszoomen";
    // The zoom pane is as wide as its widest text.
    s[ID_INDICATOR_ZOOM] = "1600 %";
}

}  // namespace

void RegisterMorvaneResources()
{
    ResourceTable& r = AfxResources();
    registerMenus(r);
    registerAcceleratorsAndToolbar(r);
    registerStrings(r.strings);
    AfxSetResourceHandle(&kMorvaneModule);
}
