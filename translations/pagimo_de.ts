<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>pagimo::app</name>
    <message>
        <source>0 - None</source>
        <translation>0 - Keine</translation>
    </message>
    <message>
        <source>1 - Light</source>
        <translation>1 - Leicht</translation>
    </message>
    <message>
        <source>2 - Medium</source>
        <translation>2 - Mittel</translation>
    </message>
    <message>
        <source>3 - Heavy</source>
        <translation>3 - Stark</translation>
    </message>
    <message>
        <source>4 - Speckled</source>
        <translation>4 - Gesprenkelt</translation>
    </message>
    <message>
        <source>&amp;Open Image</source>
        <translation>&amp;Öffnen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Open document</source>
        <translation>Dokument öffnen</translation>
    </message>
    <message>
        <source>&amp;Scan New Document</source>
        <translation>Neues Dokument &amp;scannen</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Scannen</translation>
    </message>
    <message>
        <source>Scan new document</source>
        <translation>Neues Dokument scannen</translation>
    </message>
    <message>
        <source>Save Scanned &amp;Document</source>
        <translation>Gescanntes &amp;Dokument speichern</translation>
    </message>
    <message>
        <source>Save Scan</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Save scanned document as Tif or PDF</source>
        <translation>Gescanntes Dokument als TIFF oder PDF speichern</translation>
    </message>
    <message>
        <source>Save Searchable &amp;PDF...</source>
        <translation>Durchsuchbares &amp;PDF speichern...</translation>
    </message>
    <message>
        <source>Searchable</source>
        <translation>Such-PDF</translation>
    </message>
    <message>
        <source>Save Searchable PDF: every page recognised, its text searchable under the image</source>
        <translation>Durchsuchbares PDF speichern: jede Seite erkannt, ihr Text unter dem Bild durchsuchbar</translation>
    </message>
    <message>
        <source>Save &amp;Text</source>
        <translation>&amp;Text speichern</translation>
    </message>
    <message>
        <source>Save Text</source>
        <translation>Textdatei</translation>
    </message>
    <message>
        <source>Save OCR text</source>
        <translation>Erkannten Text speichern</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Open Imaging Tools</source>
        <translation>Seitenwerkzeuge öffnen</translation>
    </message>
    <message>
        <source>Plix. Tools</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Export text to your default word processor</source>
        <translation>Text an die Standard-Textverarbeitung übergeben</translation>
    </message>
    <message>
        <source>Export Text</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Start &amp;Ocr Process</source>
        <translation>&amp;Texterkennung starten</translation>
    </message>
    <message>
        <source>OCR Page</source>
        <translation>OCR Seite</translation>
    </message>
    <message>
        <source>OCR the whole page</source>
        <translation>Texterkennung der ganzen Seite</translation>
    </message>
    <message>
        <source>OCR the selected area</source>
        <translation>Texterkennung des ausgewählten Bereichs</translation>
    </message>
    <message>
        <source>OCR Sel.</source>
        <translation>OCR Ausw.</translation>
    </message>
    <message>
        <source>&amp;Clear Text Window</source>
        <translation>Textfenster &amp;leeren</translation>
    </message>
    <message>
        <source>Clear text window</source>
        <translation>Textfenster leeren</translation>
    </message>
    <message>
        <source>&amp;Straighten Pages Before OCR</source>
        <translation>Seiten vor der Texterkennung &amp;begradigen</translation>
    </message>
    <message>
        <source>&amp;Keep Pages Straightened in Searchable PDF</source>
        <translation>Begradigte Seiten im durchsuchbaren PDF be&amp;halten</translation>
    </message>
    <message>
        <source>&amp;Detect Page Orientation</source>
        <translation>Seiten&amp;ausrichtung erkennen</translation>
    </message>
    <message>
        <source>Cleanup Image</source>
        <translation>Bild säubern</translation>
    </message>
    <message>
        <source>&amp;Scan Settings</source>
        <translation>&amp;Scaneinstellungen</translation>
    </message>
    <message>
        <source>Open &amp;Help (PDF)</source>
        <translation>&amp;Hilfe öffnen (PDF)</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Open Help File (PDF Document)</source>
        <translation>Hilfedatei öffnen (PDF-Dokument)</translation>
    </message>
    <message>
        <source>&amp;About Pagimo</source>
        <translation>&amp;Über Pagimo</translation>
    </message>
    <message>
        <source>&amp;Previous Page</source>
        <translation>&amp;Vorige Seite</translation>
    </message>
    <message>
        <source>&amp;Next Page</source>
        <translation>&amp;Nächste Seite</translation>
    </message>
    <message>
        <source>&amp;First Page</source>
        <translation>&amp;Erste Seite</translation>
    </message>
    <message>
        <source>&amp;Last Page</source>
        <translation>&amp;Letzte Seite</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Ver&amp;größern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>Fit Ima&amp;ge</source>
        <translation>Ganzes &amp;Bild</translation>
    </message>
    <message>
        <source>Fit &amp;Width</source>
        <translation>&amp;Seitenbreite</translation>
    </message>
    <message>
        <source>Rotate &amp;Right</source>
        <translation>&amp;Rechts drehen</translation>
    </message>
    <message>
        <source>Rotate Lef&amp;t</source>
        <translation>L&amp;inks drehen</translation>
    </message>
    <message>
        <source>Font size +</source>
        <translation>Schrift größer</translation>
    </message>
    <message>
        <source>Font size -</source>
        <translation>Schrift kleiner</translation>
    </message>
    <message>
        <source>Copy all text to the clipboard</source>
        <translation>Gesamten Text in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Copy selected text to the clipboard</source>
        <translation>Markierten Text in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>Paste text</source>
        <translation>Text einfügen</translation>
    </message>
    <message>
        <source>Clear Clipboard</source>
        <translation>Zwischenablage leeren</translation>
    </message>
    <message>
        <source>Clear &amp;All Text</source>
        <translation>&amp;Gesamten Text löschen</translation>
    </message>
</context>
<context>
    <name>pagimo::app::CoreTexts</name>
    <message>
        <source>Searching for scanners...</source>
        <translation>Scanner werden gesucht...</translation>
    </message>
    <message>
        <source>Receiving page %1: %2 of %3 lines</source>
        <translation>Seite %1 wird empfangen: %2 von %3 Zeilen</translation>
    </message>
    <message>
        <source>Receiving page %1: %2 lines</source>
        <translation>Seite %1 wird empfangen: %2 Zeilen</translation>
    </message>
    <message>
        <source>the document feeder is jammed</source>
        <translation>Papierstau im Vorlageneinzug</translation>
    </message>
    <message>
        <source>the document feeder took two sheets at once</source>
        <translation>der Vorlageneinzug hat zwei Blätter auf einmal eingezogen</translation>
    </message>
    <message>
        <source>the feeder is empty</source>
        <translation>der Vorlageneinzug ist leer</translation>
    </message>
    <message>
        <source>the scanner reported an input/output error</source>
        <translation>der Scanner meldete einen Ein-/Ausgabefehler</translation>
    </message>
    <message>
        <source>the scanner ran out of memory</source>
        <translation>der Scanner hatte nicht genug Speicher</translation>
    </message>
    <message>
        <source>the scanner reported an error and stopped</source>
        <translation>der Scanner meldete einen Fehler und hielt an</translation>
    </message>
    <message>
        <source>the scanner is not connected or not switched on</source>
        <translation>der Scanner ist nicht angeschlossen oder nicht eingeschaltet</translation>
    </message>
    <message>
        <source>the scanner refused access</source>
        <translation>der Scanner verweigerte den Zugriff</translation>
    </message>
    <message>
        <source>the scanner could not write the page&apos;s file</source>
        <translation>der Scanner konnte die Datei der Seite nicht schreiben</translation>
    </message>
    <message>
        <source>the scanner was not ready for the page</source>
        <translation>der Scanner war für die Seite nicht bereit</translation>
    </message>
    <message>
        <source>the scanner failed (condition %1)</source>
        <translation>der Scanner hat versagt (Zustand %1)</translation>
    </message>
    <message>
        <source>no scanner was found</source>
        <translation>es wurde kein Scanner gefunden</translation>
    </message>
    <message>
        <source>the scanner could not be opened</source>
        <translation>der Scanner konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>the scan was stopped</source>
        <translation>der Scan wurde angehalten</translation>
    </message>
    <message>
        <source>the scan ended by a fault</source>
        <translation>der Scan endete mit einem Fehler</translation>
    </message>
    <message>
        <source>the page could not be stored</source>
        <translation>die Seite konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>the scanner described an empty page</source>
        <translation>der Scanner beschrieb eine leere Seite</translation>
    </message>
    <message>
        <source>the page is too large to hold in memory</source>
        <translation>die Seite ist zu groß für den Arbeitsspeicher</translation>
    </message>
    <message>
        <source>the scanner cancelled the page</source>
        <translation>der Scanner brach die Seite ab</translation>
    </message>
    <message>
        <source>the page&apos;s transfer could not be completed</source>
        <translation>die Übertragung der Seite konnte nicht abgeschlossen werden</translation>
    </message>
    <message>
        <source>the scanner sent a damaged page</source>
        <translation>der Scanner sandte eine beschädigte Seite</translation>
    </message>
    <message>
        <source>the scanner ended the page with an unexpected answer</source>
        <translation>der Scanner beendete die Seite mit einer unerwarteten Antwort</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht angelegt werden. %2</translation>
    </message>
    <message>
        <source>It is a link to &quot;%1&quot;. %2</source>
        <translation>Sie ist eine Verknüpfung auf „%1“. %2</translation>
    </message>
    <message>
        <source>Unknown file format.</source>
        <translation>Unbekanntes Dateiformat.</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <translation>Sie ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>Not a regular file.</source>
        <translation>Keine reguläre Datei.</translation>
    </message>
    <message>
        <source>The file is too large.</source>
        <translation>Die Datei ist zu groß.</translation>
    </message>
    <message>
        <source>Larger than %1 bytes.</source>
        <translation>Größer als %1 Byte.</translation>
    </message>
    <message>
        <source>The home folder is unknown.</source>
        <translation>Der Benutzerordner ist nicht bekannt.</translation>
    </message>
    <message>
        <source>No image could be read from it.</source>
        <translation>Es konnte kein Bild daraus gelesen werden.</translation>
    </message>
    <message>
        <source>The page format is not supported.</source>
        <translation>Das Seitenformat wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>The link &quot;%1&quot; belongs to another user in a folder others can write, so it is not followed.</source>
        <translation>Die Verknüpfung „%1“ gehört einem anderen Benutzer und liegt in einem Ordner, in den andere schreiben dürfen; ihr wird daher nicht gefolgt.</translation>
    </message>
    <message>
        <source>No home folder is known for the scanned pages.</source>
        <translation>Für die gescannten Seiten ist kein Benutzerordner bekannt.</translation>
    </message>
    <message>
        <source>The scan folder &quot;%1&quot; is not a folder.</source>
        <translation>Der Scanordner „%1“ ist kein Ordner.</translation>
    </message>
    <message>
        <source>The scan folder &quot;%1&quot; belongs to another user.</source>
        <translation>Der Scanordner „%1“ gehört einem anderen Benutzer.</translation>
    </message>
    <message>
        <source>The scan folder &quot;%1&quot; can be changed by other users.</source>
        <translation>Der Scanordner „%1“ kann von anderen Benutzern verändert werden.</translation>
    </message>
    <message>
        <source>The scan folder &quot;%1&quot; cannot be opened: it is a link or no folder.</source>
        <translation>Der Scanordner „%1“ kann nicht geöffnet werden: Er ist eine Verknüpfung oder kein Ordner.</translation>
    </message>
    <message>
        <source>The scan folder &quot;%1&quot; cannot be opened: %2</source>
        <translation>Der Scanordner „%1“ kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>The scan folder &quot;%1&quot; cannot be created: %2</source>
        <translation>Der Scanordner „%1“ kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>The scan in &quot;%1&quot; is in use by another program.</source>
        <translation>Der Scan in „%1“ wird von einem anderen Programm verwendet.</translation>
    </message>
    <message>
        <source>The list of pages of the scan in &quot;%1&quot; cannot be read.</source>
        <translation>Die Seitenliste des Scans in „%1“ kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The scan has no page %1.</source>
        <translation>Der Scan hat keine Seite %1.</translation>
    </message>
    <message>
        <source>A page kept on disk could not be read back.</source>
        <translation>Eine auf der Festplatte abgelegte Seite konnte nicht zurückgelesen werden.</translation>
    </message>
    <message>
        <source>The page could not be read again.</source>
        <translation>Die Seite konnte nicht erneut gelesen werden.</translation>
    </message>
    <message>
        <source>There is not enough memory for the page.</source>
        <translation>Für die Seite ist nicht genug Arbeitsspeicher vorhanden.</translation>
    </message>
    <message>
        <source>page %1: %2</source>
        <translation>Seite %1: %2</translation>
    </message>
    <message>
        <source>pages %1-%2: %3</source>
        <translation>Seiten %1-%2: %3</translation>
    </message>
    <message>
        <source>No text was recognised on this page.</source>
        <translation>Auf dieser Seite wurde kein Text erkannt.</translation>
    </message>
    <message>
        <source>No text was recognised on these pages.</source>
        <translation>Auf diesen Seiten wurde kein Text erkannt.</translation>
    </message>
    <message>
        <source>the OCR engine could not be started (%1)</source>
        <translation>Die Texterkennung konnte nicht gestartet werden (%1)</translation>
    </message>
    <message>
        <source>the engine ran longer than %1 seconds and was stopped</source>
        <translation>Die Texterkennung lief länger als %1 Sekunden und wurde angehalten</translation>
    </message>
    <message>
        <source>the engine ran longer than %1 ms and was stopped</source>
        <translation>Die Texterkennung lief länger als %1 ms und wurde angehalten</translation>
    </message>
    <message>
        <source>the engine failed</source>
        <translation>Die Texterkennung ist gescheitert</translation>
    </message>
    <message>
        <source>the engine failed (exit status %1)</source>
        <translation>Die Texterkennung ist gescheitert (Rückgabewert %1)</translation>
    </message>
    <message>
        <source>the engine crashed (signal %1, %2)</source>
        <translation>Die Texterkennung ist abgestürzt (Signal %1, %2)</translation>
    </message>
    <message>
        <source>the run was stopped</source>
        <translation>Der Lauf wurde angehalten</translation>
    </message>
    <message>
        <source>the engine gave no text</source>
        <translation>Die Texterkennung lieferte keinen Text</translation>
    </message>
    <message>
        <source>OCR Error: no private work folder for the OCR engine could be made</source>
        <translation>Texterkennungsfehler: Für die Texterkennung konnte kein privater Arbeitsordner angelegt werden</translation>
    </message>
    <message>
        <source>The language data of %1 is not installed: English is used instead.</source>
        <translation>Die Sprachdaten für %1 sind nicht installiert: Stattdessen wird Englisch verwendet.</translation>
    </message>
    <message>
        <source>The language data of %1 are not installed: English is used instead.</source>
        <translation>Die Sprachdaten für %1 sind nicht installiert: Stattdessen wird Englisch verwendet.</translation>
    </message>
    <message>
        <source>Page %1 already has text and is left as it is.</source>
        <translation>Seite %1 hat bereits Text und bleibt unverändert.</translation>
    </message>
    <message>
        <source>Pages %1 already have text and are left as they are.</source>
        <translation>Die Seiten %1 haben bereits Text und bleiben unverändert.</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 und %2</translation>
    </message>
</context>
<context>
    <name>pagimo::app::TForm1</name>
    <message>
        <source>Supported Files</source>
        <translation>Unterstützte Dateien</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>Clean spots from image to improve OCR accuracy</source>
        <translation>Flecken aus dem Bild entfernen, damit die Texterkennung genauer wird</translation>
    </message>
    <message>
        <source>Reject poorly recognised characters</source>
        <translation>Schlecht erkannte Zeichen verwerfen</translation>
    </message>
    <message>
        <source>Image Cleanup</source>
        <translation>Bildsäuberung</translation>
    </message>
    <message>
        <source>Character Rejection</source>
        <translation>Zeichenfilter</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;OCR</source>
        <translation>&amp;Texterkennung</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Sprache</translation>
    </message>
    <message>
        <source>     Please select an area to process     </source>
        <translation>     Bitte wählen Sie einen Bereich aus     </translation>
    </message>
    <message>
        <source>Please Wait...</source>
        <translation>Bitte warten...</translation>
    </message>
    <message>
        <source>OCR processing...</source>
        <translation>Texterkennung läuft...</translation>
    </message>
    <message>
        <source>Cleaning Image</source>
        <translation>Bild wird gesäubert</translation>
    </message>
    <message>
        <source>Adjusting Contrast</source>
        <translation>Kontrast wird angepasst</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>OCR Error</source>
        <translation>Fehler bei der Texterkennung</translation>
    </message>
    <message>
        <source>OCR Process Error</source>
        <translation>Fehler im Texterkennungsprozess</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Clear List</source>
        <translation>Liste &amp;leeren</translation>
    </message>
    <message>
        <source>Tiff Image</source>
        <translation>TIFF-Bild</translation>
    </message>
    <message>
        <source>Adobe PDF</source>
        <translation>Adobe PDF</translation>
    </message>
    <message>
        <source>File Exists</source>
        <translation>Datei vorhanden</translation>
    </message>
    <message>
        <source>%1 already exists, overwrite ?</source>
        <translation>%1 ist bereits vorhanden. Überschreiben?</translation>
    </message>
    <message>
        <source>Compressing Images...</source>
        <translation>Bilder werden komprimiert...</translation>
    </message>
    <message>
        <source>Saving PDF Document...</source>
        <translation>PDF-Dokument wird gespeichert...</translation>
    </message>
    <message>
        <source>Saving Tiff Document...</source>
        <translation>TIFF-Dokument wird gespeichert...</translation>
    </message>
    <message>
        <source>Processing Page %1</source>
        <translation>Seite %1 wird verarbeitet</translation>
    </message>
    <message>
        <source>Page %1: No text was recognised on this page.</source>
        <translation>Seite %1: Auf dieser Seite wurde kein Text erkannt.</translation>
    </message>
    <message>
        <source>Pages %1: No text was recognised on these pages.</source>
        <translation>Seiten %1: Auf diesen Seiten wurde kein Text erkannt.</translation>
    </message>
    <message>
        <source>Save Searchable PDF</source>
        <translation>Durchsuchbares PDF speichern</translation>
    </message>
    <message>
        <source>Reading Document...</source>
        <translation>Dokument wird gelesen...</translation>
    </message>
    <message>
        <source>Recognising page %1 of %2</source>
        <translation>Texterkennung: Seite %1 von %2</translation>
    </message>
    <message>
        <source>%1 was saved with text on %2 of %3 pages. The engine gave no text for these:
</source>
        <translation>%1 wurde gespeichert, mit Text auf %2 von %3 Seiten. Für diese lieferte die Texterkennung keinen Text:
</translation>
    </message>
    <message>
        <source>
... and %1 more.</source>
        <translation>
... und %1 weitere.</translation>
    </message>
    <message>
        <source>Save OCR Text</source>
        <translation>Erkannten Text speichern</translation>
    </message>
    <message>
        <source>Text Files</source>
        <translation>Textdateien</translation>
    </message>
    <message>
        <source>The user guide could not be opened: no PDF viewer was found.
The guide is %1</source>
        <translation>Das Benutzerhandbuch konnte nicht geöffnet werden: Es wurde kein PDF-Betrachter gefunden.
Das Handbuch liegt unter %1</translation>
    </message>
    <message>
        <source>1 scanned page has not been saved. Quit and discard it?</source>
        <translation>1 gescannte Seite wurde nicht gespeichert. Beenden und die Seite verwerfen?</translation>
    </message>
    <message>
        <source>%1 scanned pages have not been saved. Quit and discard them?</source>
        <translation>%1 gescannte Seiten wurden nicht gespeichert. Beenden und die Seiten verwerfen?</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Page view</source>
        <translation>Seitenansicht</translation>
    </message>
    <message>
        <source>Recognised text</source>
        <translation>Erkannter Text</translation>
    </message>
    <message>
        <source>Saved %1 to %2</source>
        <translation>%1 in %2 gespeichert</translation>
    </message>
    <message>
        <source>1 page</source>
        <translation>1 Seite</translation>
    </message>
    <message>
        <source>%1 pages</source>
        <translation>%1 Seiten</translation>
    </message>
    <message>
        <source>Save Searchable PDF cancelled: %1 was not written</source>
        <translation>Durchsuchbares PDF abgebrochen: %1 wurde nicht geschrieben</translation>
    </message>
    <message>
        <source>1 line</source>
        <translation>1 Zeile</translation>
    </message>
    <message>
        <source>%1 lines</source>
        <translation>%1 Zeilen</translation>
    </message>
    <message>
        <source>Exported the text to %1</source>
        <translation>Text nach %1 exportiert</translation>
    </message>
    <message>
        <source>help.pdf</source>
        <comment>the file name of the user guide in this language</comment>
        <translation>help-de.pdf</translation>
    </message>
</context>
<context>
    <name>pagimo::app::TForm2</name>
    <message>
        <source>Program Version 1.4.3  May 2008</source>
        <translation>Programmversion 1.4.3  Mai 2008</translation>
    </message>
    <message>
        <source>Pagimo is free software: you may share and change it under the GNU General Public License, version 3 or (at your option) any later version. It comes with no warranty.
It uses Qt (LGPL-3.0), SANE (GPL-2.0 or later with the SANE exception), Tesseract (Apache-2.0), libjpeg-turbo (IJG and BSD-3-Clause), libpng (libpng licence), zlib (zlib licence), OpenJPEG (BSD-2-Clause), and for PDF files qpdf (Apache-2.0) and poppler (GPL-2.0 or GPL-3.0).</source>
        <translation>Pagimo ist freie Software: Sie dürfen es unter den Bedingungen der GNU General Public License, Version 3 oder (nach Ihrer Wahl) jeder späteren Version, weitergeben und verändern. Es wird ohne jede Gewährleistung bereitgestellt.
Es verwendet Qt (LGPL-3.0), SANE (GPL-2.0 oder später mit der SANE-Ausnahme), Tesseract (Apache-2.0), libjpeg-turbo (IJG und BSD-3-Clause), libpng (libpng-Lizenz), zlib (zlib-Lizenz), OpenJPEG (BSD-2-Clause) und für PDF-Dateien qpdf (Apache-2.0) und poppler (GPL-2.0 oder GPL-3.0).</translation>
    </message>
    <message>
        <source> About Pagimo</source>
        <translation> Über Pagimo</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>pagimo::app::TForm3</name>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
</context>
<context>
    <name>pagimo::app::TForm4</name>
    <message>
        <source>The selection tool greatly increases accuracy when OCR&apos;ing documents that contain images or columns

To make a selection just draw a box on the document (as shown below) and OCR columns one at a time.

Also if your document contains images then the OCR engine will attempt to read characters from them which could result in poor output</source>
        <translation>Das Auswahlwerkzeug verbessert die Texterkennung deutlich, wenn ein Dokument Bilder oder Spalten enthält.

Ziehen Sie für eine Auswahl einfach einen Rahmen auf dem Dokument auf (wie unten gezeigt) und lassen Sie die Spalten einzeln erkennen.

Enthält das Dokument Bilder, versucht die Texterkennung auch darin Zeichen zu lesen, was zu einem schlechten Ergebnis führen kann.</translation>
    </message>
    <message>
        <source>You Have not Selected an Area</source>
        <translation>Sie haben keinen Bereich ausgewählt</translation>
    </message>
    <message>
        <source>About the Selection Tool</source>
        <translation>Über das Auswahlwerkzeug</translation>
    </message>
    <message>
        <source>For best results just select the text area in your document.</source>
        <translation>Die besten Ergebnisse erzielen Sie, wenn Sie nur den Textbereich des Dokuments auswählen.</translation>
    </message>
    <message>
        <source>Dont show me this message again</source>
        <translation>Diese Meldung nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>pagimo::app::TForm5</name>
    <message>
        <source> Progress</source>
        <translation> Fortschritt</translation>
    </message>
    <message>
        <source>Please Wait</source>
        <translation>Bitte warten</translation>
    </message>
    <message>
        <source>Please Wait ...</source>
        <translation>Bitte warten ...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>pagimo::app::TForm6</name>
    <message>
        <source>Correct B+W Negative Images</source>
        <translation>Negative Schwarzweißbilder umkehren</translation>
    </message>
    <message>
        <source>Twain Buffered Transfer</source>
        <translation>TWAIN-Übertragung über Puffer</translation>
    </message>
    <message>
        <source>File transfer mode</source>
        <translation>Übertragung als Datei</translation>
    </message>
    <message>
        <source>Keep Grey Pages Grey</source>
        <translation>Graue Seiten grau lassen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Twain Scanning Settings, only change if you have problems with your scanner</source>
        <translation>TWAIN-Scaneinstellungen – nur ändern, wenn es Probleme mit dem Scanner gibt</translation>
    </message>
    <message>
        <source>Reset to defaults</source>
        <translation>Standardwerte</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>pagimo::app::TFormScan</name>
    <message>
        <source>No scanner was found. Connect one and press Select Scanner.</source>
        <translation>Es wurde kein Scanner gefunden. Schließen Sie einen an und klicken Sie auf „Scanner wählen“.</translation>
    </message>
    <message>
        <source>The feeder is empty.</source>
        <translation>Der Vorlageneinzug ist leer.</translation>
    </message>
    <message>
        <source>No page was scanned.</source>
        <translation>Es wurde keine Seite gescannt.</translation>
    </message>
    <message>
        <source>Twain Scanning</source>
        <translation>TWAIN-Scannen</translation>
    </message>
    <message>
        <source>Selected Scanner:</source>
        <translation>Scanner:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keiner</translation>
    </message>
    <message>
        <source>Select Scanner &gt;&gt;</source>
        <translation>Scanner wählen &gt;&gt;</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Scannen</translation>
    </message>
    <message>
        <source>B+W high compression</source>
        <translation>S/W hohe Kompression</translation>
    </message>
    <message>
        <source>Show Scanner Dialog</source>
        <translation>Scannerdialog anzeigen</translation>
    </message>
    <message>
        <source>0 Page Document</source>
        <translation>Seiten im Dokument: 0</translation>
    </message>
    <message>
        <source>Clear Document</source>
        <translation>Dokument leeren</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Searching for scanners...</source>
        <translation>Scanner werden gesucht...</translation>
    </message>
    <message>
        <source>%1 Page Document</source>
        <translation>Seiten im Dokument: %1</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Clear this document, are you sure</source>
        <translation>Dieses Dokument wirklich leeren?</translation>
    </message>
    <message>
        <source>Do you want to save this document before quiting</source>
        <translation>Möchten Sie das Dokument vor dem Schließen speichern?</translation>
    </message>
    <message>
        <source>Processing Page 1</source>
        <translation>Seite 1 wird verarbeitet</translation>
    </message>
    <message>
        <source>Processing Page %1</source>
        <translation>Seite %1 wird verarbeitet</translation>
    </message>
    <message>
        <source>Saving...</source>
        <translation>Wird gespeichert...</translation>
    </message>
    <message>
        <source>Document Saved</source>
        <translation>Dokument gespeichert</translation>
    </message>
    <message>
        <source>Scanned Document</source>
        <translation>Gescanntes Dokument</translation>
    </message>
    <message>
        <source>Stopping after this page...</source>
        <translation>Nach dieser Seite wird angehalten...</translation>
    </message>
    <message>
        <source>Scanning page %1...</source>
        <translation>Seite %1 wird gescannt...</translation>
    </message>
    <message>
        <source>1 scanned page</source>
        <translation>1 gescannte Seite</translation>
    </message>
    <message>
        <source>%1 scanned pages</source>
        <translation>%1 gescannte Seiten</translation>
    </message>
    <message>
        <source>Restore %1 from %2?</source>
        <translation>%1 vom %2 wiederherstellen?</translation>
    </message>
    <message>
        <source>Restore Scan</source>
        <translation>Scan wiederherstellen</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Scan progress</source>
        <translation>Scanfortschritt</translation>
    </message>
    <message>
        <source>Scanned pages</source>
        <translation>Gescannte Seiten</translation>
    </message>
    <message>
        <source>no page was scanned</source>
        <translation>keine Seite wurde gescannt</translation>
    </message>
    <message>
        <source>1 page was scanned</source>
        <translation>1 Seite wurde gescannt</translation>
    </message>
    <message>
        <source>%1 pages were scanned</source>
        <translation>%1 Seiten wurden gescannt</translation>
    </message>
    <message>
        <source>Stopped: %1.</source>
        <translation>Angehalten: %1.</translation>
    </message>
    <message>
        <source>The document feeder is jammed: %1.</source>
        <translation>Papierstau im Vorlageneinzug: %1.</translation>
    </message>
    <message>
        <source>The feeder is empty: %1.</source>
        <translation>Der Vorlageneinzug ist leer: %1.</translation>
    </message>
    <message>
        <source>the scanner failed</source>
        <translation>der Scanner hat versagt</translation>
    </message>
    <message>
        <source>%1: %2.</source>
        <translation>%1: %2.</translation>
    </message>
</context>
<context>
    <name>pagimo::plix::BlankReviewWindow</name>
    <message>
        <source>Review Blank Pages</source>
        <translation>Leere Seiten prüfen</translation>
    </message>
    <message>
        <source>These pages look blank. Untick the pages to keep; the ticked pages are removed together, and Undo brings them back.</source>
        <translation>Diese Seiten sehen leer aus. Entfernen Sie das Häkchen bei den Seiten, die bleiben sollen; die angehakten Seiten werden in einem Schritt entfernt, und „Rückgängig“ holt sie zurück.</translation>
    </message>
    <message>
        <source>Sensitivity: fewer pages</source>
        <translation>Empfindlichkeit: weniger Seiten</translation>
    </message>
    <message>
        <source>more pages</source>
        <translation>mehr Seiten</translation>
    </message>
    <message>
        <source>Remove Ticked Pages</source>
        <translation>Angehakte Seiten entfernen</translation>
    </message>
    <message>
        <source>Pages whose figure is below %1 (on the scale of an A4 page at 300 dpi; %2 by default) look blank.</source>
        <translation>Seiten mit einem Wert unter %1 (gemessen an einer A4-Seite mit 300 dpi; Standard %2) gelten als leer.</translation>
    </message>
    <message>
        <source>Page %1
Figure %2, blank below %3</source>
        <translation>Seite %1
Wert %2, leer unter %3</translation>
    </message>
    <message>
        <source>%1 of %2 page is ticked for removal.</source>
        <translation>%1 von %2 Seiten ist zum Entfernen angehakt.</translation>
    </message>
    <message>
        <source>%1 of %2 pages are ticked for removal.</source>
        <translation>%1 von %2 Seiten sind zum Entfernen angehakt.</translation>
    </message>
    <message>
        <source>Remove No Pages</source>
        <translation>Keine Seiten entfernen</translation>
    </message>
    <message>
        <source>Sensitivity</source>
        <translation>Empfindlichkeit</translation>
    </message>
    <message>
        <source>Pages that look blank</source>
        <translation>Seiten, die leer aussehen</translation>
    </message>
    <message>
        <source>Measuring progress</source>
        <translation>Fortschritt der Messung</translation>
    </message>
</context>
<context>
    <name>pagimo::plix::PlixWindow</name>
    <message>
        <source>Processing page %1</source>
        <translation>Seite %1 wird verarbeitet</translation>
    </message>
    <message>
        <source>%1 turned by %2 deg</source>
        <translation>%1 um %2° gedreht</translation>
    </message>
    <message>
        <source>%1 is already straight</source>
        <translation>%1 ist bereits gerade</translation>
    </message>
    <message>
        <source>Straightened %1 Page(s)</source>
        <translation>%1 Seite(n) begradigt</translation>
    </message>
    <message>
        <source>Straightening page %1 of %2</source>
        <translation>Seite %1 von %2 wird begradigt</translation>
    </message>
    <message>
        <source>Removed %1 Page(s)</source>
        <translation>%1 Seite(n) entfernt</translation>
    </message>
    <message>
        <source>%1 is not a black-and-white page, so it is left as it is: Clean Image removes specks from black-and-white pages.</source>
        <translation>%1 ist keine Schwarzweißseite und bleibt daher unverändert: „Bild säubern“ entfernt Flecken nur auf Schwarzweißseiten.</translation>
    </message>
    <message>
        <source>%1 are not black-and-white pages, so they are left as they are: Clean Image removes specks from black-and-white pages.</source>
        <translation>%1 sind keine Schwarzweißseiten und bleiben daher unverändert: „Bild säubern“ entfernt Flecken nur auf Schwarzweißseiten.</translation>
    </message>
    <message>
        <source>Every page is selected, and a document keeps at least one page: select only the pages to delete.</source>
        <translation>Alle Seiten sind ausgewählt, aber ein Dokument behält mindestens eine Seite: Wählen Sie nur die Seiten aus, die gelöscht werden sollen.</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Interleave needs an even number of pages: all the fronts in order, then all the backs in reverse order, as a stack turned over comes out of the feeder.</source>
        <translation>Zum Zusammenführen wird eine gerade Seitenzahl gebraucht: erst alle Vorderseiten der Reihe nach, dann alle Rückseiten in umgekehrter Reihenfolge, so wie ein umgedrehter Stapel aus dem Vorlageneinzug kommt.</translation>
    </message>
    <message>
        <source>No page selected</source>
        <translation>Keine Seite ausgewählt</translation>
    </message>
    <message>
        <source>Coverage is %1, Threshold is set to %2 </source>
        <translation>Bedeckung %1, Schwellenwert %2 </translation>
    </message>
    <message>
        <source>Loading Pages, Please Wait....</source>
        <translation>Seiten werden geladen, bitte warten....</translation>
    </message>
    <message>
        <source>%1 is not a TIFF document. plix edits the pages of TIFF documents.</source>
        <translation>%1 ist kein TIFF-Dokument. plix bearbeitet die Seiten von TIFF-Dokumenten.</translation>
    </message>
    <message>
        <source>%1 is not a TIFF document. plix edits the pages of TIFF documents: this image is shown, and it can be saved with its changes only under a new name, with Save As...</source>
        <translation>%1 ist kein TIFF-Dokument. plix bearbeitet die Seiten von TIFF-Dokumenten: Dieses Bild wird angezeigt und kann mit seinen Änderungen nur unter einem neuen Namen gespeichert werden, mit „Speichern unter...“.</translation>
    </message>
    <message>
        <source>The document %1 is damaged: only %2 of it could be read</source>
        <translation>Das Dokument %1 ist beschädigt: Gelesen werden konnte(n) nur %2</translation>
    </message>
    <message>
        <source>, and %1 more in it could not be decoded</source>
        <translation>, und %1 weitere darin konnten nicht dekodiert werden</translation>
    </message>
    <message>
        <source>, and the pages after them could not be found</source>
        <translation>, und die Seiten danach wurden nicht gefunden</translation>
    </message>
    <message>
        <source>. The file is left as it is: the pages read can be saved under a new name with Save As...</source>
        <translation>. Die Datei bleibt unverändert: Die gelesenen Seiten können mit „Speichern unter...“ unter einem neuen Namen gespeichert werden.</translation>
    </message>
    <message>
        <source>No document was given.</source>
        <translation>Es wurde kein Dokument angegeben.</translation>
    </message>
    <message>
        <source> is not a TIFF document, so it is not replaced by one.</source>
        <translation> ist kein TIFF-Dokument und wird daher nicht durch eines ersetzt.</translation>
    </message>
    <message>
        <source> is a PDF document, so it is not replaced: the pages are written to a TIFF or PDF file.</source>
        <translation> ist ein PDF-Dokument und wird daher nicht ersetzt: Die Seiten werden in eine TIFF- oder PDF-Datei geschrieben.</translation>
    </message>
    <message>
        <source> could not be read completely, so writing the pages read over it would lose the others.</source>
        <translation> konnte nicht vollständig gelesen werden; würden die gelesenen Seiten darübergeschrieben, gingen die übrigen verloren.</translation>
    </message>
    <message>
        <source> is read-only, so it cannot be replaced.</source>
        <translation> ist schreibgeschützt und kann daher nicht ersetzt werden.</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>The document </source>
        <translation>Das Dokument </translation>
    </message>
    <message>
        <source> Save the pages under a new name instead?</source>
        <translation> Die Seiten stattdessen unter einem neuen Namen speichern?</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>Document Changed</source>
        <translation>Dokument geändert</translation>
    </message>
    <message>
        <source>The document %1 was changed or replaced by another program after plix read it. Overwrite it with the pages here, or keep the other version and leave without writing?</source>
        <translation>Das Dokument %1 wurde von einem anderen Programm geändert oder ersetzt, nachdem plix es gelesen hat. Mit den Seiten hier überschreiben, oder die andere Fassung behalten und ohne Schreiben beenden?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Keep the Other Version</source>
        <translation>Andere Fassung behalten</translation>
    </message>
    <message>
        <source>File Exists</source>
        <translation>Datei vorhanden</translation>
    </message>
    <message>
        <source>%1 already exists, overwrite ?</source>
        <translation>%1 ist bereits vorhanden. Überschreiben?</translation>
    </message>
    <message>
        <source>Saved as %1</source>
        <translation>Gespeichert als %1</translation>
    </message>
    <message>
        <source>The document %1 is damaged: only %2 of its pages are inserted.</source>
        <translation>Das Dokument %1 ist beschädigt: Nur %2 seiner Seiten werden eingefügt.</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>Anzahl</translation>
    </message>
    <message>
        <source>Page </source>
        <translation>Seite </translation>
    </message>
    <message>
        <source>Rotate Selected Page</source>
        <translation>Auswahl drehen</translation>
    </message>
    <message>
        <source>Rotate all Pages</source>
        <translation>Alle Seiten drehen</translation>
    </message>
    <message>
        <source>Rotate Page 90 deg</source>
        <translation>Seite 90° drehen</translation>
    </message>
    <message>
        <source>Remove Blank Pages</source>
        <translation>Leere Seiten entfernen</translation>
    </message>
    <message>
        <source>Clean Image</source>
        <translation>Bild säubern</translation>
    </message>
    <message>
        <source>Delete Page</source>
        <translation>Seite löschen</translation>
    </message>
    <message>
        <source>Undo all Changes</source>
        <translation>Alles zurücknehmen</translation>
    </message>
    <message>
        <source>Straighten</source>
        <translation>Begradigen</translation>
    </message>
    <message>
        <source>Straighten Page</source>
        <translation>Seite begradigen</translation>
    </message>
    <message>
        <source>Straighten all Pages</source>
        <translation>Alle Seiten begradigen</translation>
    </message>
    <message>
        <source>Exit and Discard Changes</source>
        <translation>Beenden und verwerfen</translation>
    </message>
    <message>
        <source>Exit and Apply Changes</source>
        <translation>Beenden und übernehmen</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Insert Pages &amp;Before Selection...</source>
        <translation>Seiten vor der Auswahl &amp;einfügen...</translation>
    </message>
    <message>
        <source>&amp;Save As...</source>
        <translation>&amp;Speichern unter...</translation>
    </message>
    <message>
        <source>Exit and &amp;Apply Changes</source>
        <translation>Beenden und Änderungen &amp;übernehmen</translation>
    </message>
    <message>
        <source>Exit and &amp;Discard Changes</source>
        <translation>Beenden und Änderungen &amp;verwerfen</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alles auswählen</translation>
    </message>
    <message>
        <source>&amp;Delete Pages</source>
        <translation>Seiten &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;Interleave Fronts and Backs</source>
        <translation>&amp;Vorder- und Rückseiten zusammenführen</translation>
    </message>
    <message>
        <source>&amp;Pages</source>
        <translation>&amp;Seiten</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Show &amp;Preview</source>
        <translation>&amp;Vorschau anzeigen</translation>
    </message>
    <message>
        <source>&amp;Undo %1</source>
        <translation>&amp;Rückgängig: %1</translation>
    </message>
    <message>
        <source>&amp;Redo %1</source>
        <translation>&amp;Wiederholen: %1</translation>
    </message>
    <message>
        <source>Insert Pages A&amp;fter Selection...</source>
        <translation>Seiten nach der Auswahl ei&amp;nfügen...</translation>
    </message>
    <message>
        <source>Undo all &amp;Changes</source>
        <translation>Alle Änderungen &amp;zurücknehmen</translation>
    </message>
    <message>
        <source>Du&amp;plicate Pages</source>
        <translation>Seiten &amp;duplizieren</translation>
    </message>
    <message>
        <source>&amp;Rotate Page 90 deg</source>
        <translation>Seite 90° &amp;drehen</translation>
    </message>
    <message>
        <source>Rotate Page 90 deg &amp;Clockwise</source>
        <translation>Seite 90° im &amp;Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Rotate Page &amp;180 deg</source>
        <translation>Seite &amp;180° drehen</translation>
    </message>
    <message>
        <source>Rotate &amp;all Pages</source>
        <translation>&amp;Alle Seiten drehen</translation>
    </message>
    <message>
        <source>&amp;Straighten Page</source>
        <translation>Seite &amp;begradigen</translation>
    </message>
    <message>
        <source>Straighten all &amp;Pages</source>
        <translation>Alle Seiten be&amp;gradigen</translation>
    </message>
    <message>
        <source>Clean &amp;Image</source>
        <translation>Bild &amp;säubern</translation>
    </message>
    <message>
        <source>Remove &amp;Blank Pages</source>
        <translation>&amp;Leere Seiten entfernen</translation>
    </message>
    <message>
        <source>Re&amp;view Blank Pages...</source>
        <translation>Leere Seiten &amp;prüfen...</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Page preview</source>
        <translation>Seitenvorschau</translation>
    </message>
    <message>
        <source>1 page</source>
        <translation>1 Seite</translation>
    </message>
    <message>
        <source>%1 pages</source>
        <translation>%1 Seiten</translation>
    </message>
    <message>
        <source>1 Page</source>
        <translation>1 Seite</translation>
    </message>
    <message>
        <source>%1 Pages</source>
        <translation>%1 Seiten</translation>
    </message>
    <message>
        <source>page %1</source>
        <translation>Seite %1</translation>
    </message>
    <message>
        <source>pages %1 to %2</source>
        <translation>Seiten %1 bis %2</translation>
    </message>
    <message>
        <source>pages %1 and %2</source>
        <translation>Seiten %1 und %2</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>No Page Selected</source>
        <translation>Keine Seite ausgewählt</translation>
    </message>
    <message>
        <source>%1 Selected</source>
        <translation>%1 ausgewählt</translation>
    </message>
    <message>
        <source>%1 Pages Selected</source>
        <translation>%1 Seiten ausgewählt</translation>
    </message>
    <message>
        <source>Delete %1?</source>
        <translation>%1 löschen?</translation>
    </message>
    <message>
        <source>Discard the changes to 1 page?</source>
        <translation>Die Änderungen an 1 Seite verwerfen?</translation>
    </message>
    <message>
        <source>Discard the changes to %1 pages?</source>
        <translation>Die Änderungen an %1 Seiten verwerfen?</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Drehen</translation>
    </message>
    <message>
        <source>Move Pages</source>
        <translation>Seiten verschieben</translation>
    </message>
    <message>
        <source>Insert Pages</source>
        <translation>Seiten einfügen</translation>
    </message>
    <message>
        <source>Duplicate Pages</source>
        <translation>Seiten duplizieren</translation>
    </message>
    <message>
        <source>Interleave</source>
        <translation>Zusammenführen</translation>
    </message>
    <message>
        <source>Delete Pages</source>
        <translation>Seiten löschen</translation>
    </message>
    <message>
        <source>It was not read as a TIFF document, so it is left as it is.</source>
        <translation>Sie wurde nicht als TIFF-Dokument gelesen und bleibt daher, wie sie ist.</translation>
    </message>
    <message>
        <source>It is the document being edited: Save As writes a new file.</source>
        <translation>Es ist das Dokument, das gerade bearbeitet wird: „Speichern unter“ schreibt eine neue Datei.</translation>
    </message>
</context>
<context>
    <name>pagimo::plix::Prompts</name>
    <message>
        <source>TIFF document (*.tif *.tiff)</source>
        <translation>TIFF-Dokument (*.tif *.tiff)</translation>
    </message>
    <message>
        <source>PDF document (*.pdf)</source>
        <translation>PDF-Dokument (*.pdf)</translation>
    </message>
    <message>
        <source>Supported Files (*.tif *.tiff *.fax *.g3n *.g3f *.xif *.jpg *.jpeg *.jpe *.pcx *.bmp *.dib *.rle *.ico *.cur *.png *.tga *.targa *.vda *.icb *.vst *.pix *.pxm *.ppm *.pgm *.pbm *.wbmp *.j2k *.jpc *.j2c);;All Files (*)</source>
        <translation>Unterstützte Dateien (*.tif *.tiff *.fax *.g3n *.g3f *.xif *.jpg *.jpeg *.jpe *.pcx *.bmp *.dib *.rle *.ico *.cur *.png *.tga *.targa *.vda *.icb *.vst *.pix *.pxm *.ppm *.pgm *.pbm *.wbmp *.j2k *.jpc *.j2c);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Insert Pages</source>
        <translation>Seiten einfügen</translation>
    </message>
</context>
</TS>
