// Resource and command ids shared by the resource script and the code.
// Only #define lines: the resource compiler reads them too.
#pragma once

// Main window resources: frame, menu, accelerators and icon.
#define ID_MAINWND 256
#define ID_LISTMENU 262
#define ID_HELPTABLE 261
#define ID_LISTWND 258
#define ID_UTILSCROLL 259
#define ID_BROWSESCROLL 260

// Files menu.
#define IDM_FILES 600
#define IDM_OPENLIST 601
#define IDM_SAVELIST 605
#define IDM_SAVEAS 606
#define IDM_SETTINGS 611
#define IDM_SAVEWINDOW 504
#define IDM_HISTORY1 650
#define IDM_HISTORY2 651
#define IDM_HISTORY3 652
#define IDM_HISTORY4 653
#define IDM_HISTORY5 654
#define IDM_HISTORY6 655
#define IDM_HISTORY7 656
#define IDM_HISTORY8 657

// List menu.
#define IDM_LIST 610
#define IDM_ADDFILES 602
#define IDM_FINDFILES 608
#define IDM_PRINT 515
#define IDM_SORTFILES 607
#define IDM_REFRESH 616
#define IDM_CLEARLIST 617
#define IDM_SELECTALL 614
#define IDM_DESELECTALL 615

// Edit menu.
#define IDM_EDIT 640
#define IDM_ANNOTATE 613
#define IDM_REMOVEFILES 604
#define IDM_DELETEFILES 603
#define IDM_ZEROSIZE 620
#define IDM_WPSOPEN 622
#define IDM_WPSSETTINGS 621

// Quick menu.
#define IDM_QUICK 619
#define IDM_QUICKSORT 618
#define IDM_SORTNAME 1901
#define IDM_SORTDIR 1902
#define IDM_SORTSUBJECT 1903
#define IDM_SORTKEYPHRASES 1904
#define IDM_SORTCOMMENTS 1905
#define IDM_SORTSIZE 1906
#define IDM_SORTDATE 1907
#define IDM_SORTTIME 1908
#define IDM_VIEW 623
#define IDM_VIEWICON 1027
#define IDM_VIEWNAME 1028
#define IDM_VIEWNAMEFLOWED 1029
#define IDM_VIEWTEXT 1030
#define IDM_VIEWTEXTFLOWED 1031
#define IDM_VIEWDETAILS 1032
#define IDM_FOLDERS 624
#define IDM_FOLDERSYSTEM 625
#define IDM_FOLDERDRIVES 626
#define IDM_FOLDERSTARTUP 627
#define IDM_FOLDERSETUP 628
#define IDM_FOLDERFONTS 629
#define IDM_FOLDERCOLORS 630
#define IDM_FOLDERSCHEMES 631
#define IDM_FOLDERPROMPTS 632
#define IDM_FOLDERGAMES 633
#define IDM_FOLDERTOOLS 634
#define IDM_APPEND 1020
#define IDM_PROMPTFILES 1019
#define IDM_SINGLESEL 1025
#define IDM_AUTOSORT 1024

// Help menu.
#define IDM_HELP 990
#define IDM_HELPINDEX 991
#define IDM_HELPGENERAL 992
#define IDM_HELPUSING 993

// Dialogs, and the controls that code or help name.
#define DLG_FINDFILES 1600
#define ID_FINDPATTERN 1601
#define ID_FINDDIR 1602
#define ID_FINDSUBDIRS 1603
#define ID_FINDCOUNT 1604
#define DLG_ANNOTATE 1610
#define ID_ANNOTPATH 1611
#define ID_ANNOTSUBJECT 1612
#define ID_ANNOTKEYPHRASES 1613
#define ID_ANNOTCOMMENTS 1614
#define DLG_PROFILELOC 1620
#define ID_PROFILEDIR 1621
#define DLG_PRINT 1630
#define ID_PRINTQUEUE 1631
#define ID_PRINTTITLE 1632
#define ID_PRINTJOBPROPS 1633
#define ID_PRINTFONT 1634
#define ID_PRINTPROGRESS 1635
#define DLG_DELETEZERO 1640
#define ID_DELETELIST 1641
#define DLG_PARAMS 1650
#define ID_PARAMSTITLE 1652
#define ID_PARAMSPROMPT 1653
#define ID_PARAMSTEXT 1654
#define DLG_SETTINGS 5000
#define ID_NOTEBOOK 5001
#define ID_PRINTGROUP 5008
#define ID_LISTFONT 511
#define ID_STATUSFONT 512
#define ID_ADDPROGRAM 1004
#define ID_REMOVEPROGRAM 1005
// The session kinds' radio buttons of the program pages; a program entry
// keeps its kind as one of these ids.
#define ID_SESSDEFAULT 1508
#define ID_SESSPM 1509
#define ID_SESSWINDOW 1510
#define ID_SESSFULLSCREEN 1511
#define ID_SESSDOSWINDOW 1512
#define ID_SESSDOSFULL 1513
#define ID_SESSWINCOMMON 1514
#define ID_SESSWINSEPARATE 1515
// What the session kinds are called, on their radio buttons and elsewhere.
#define SZ_SESSDEFAULT "Program default"
#define SZ_SESSPM "Presentation Mgr"
#define SZ_SESSWINDOW "OS/2 Window"
#define SZ_SESSFULLSCREEN "OS/2 Full Screen"
#define SZ_SESSDOSWINDOW "DOS Window"
#define SZ_SESSDOSFULL "DOS Full Screen"
#define SZ_SESSWINCOMMON "Windows Common"
#define SZ_SESSWINSEPARATE "Windows Seperate"
#define DLG_PAGEFILES 5002
#define DLG_PAGESYSTEM 5003
#define DLG_PAGEUTILITIES 5004
#define DLG_PAGEBROWSERS 5005
#define DLG_PAGEDATETIME 5006
#define DLG_PAGESORT 5007
#define ID_LABEL 999
// Panels of the standard windows that the program opens: the file dialogs
// Add Program and Use Files, and the printer's job properties.
#define IDH_ADDPROGRAM 1660
#define IDH_USEFILES 1661
#define IDH_JOBPROPERTIES 1662
#define ID_HELPBUTTON 998
