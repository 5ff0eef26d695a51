// Ids shared by the dialog tests and their resource script.
#pragma once

// These numbers tie a dialog template to the code that loads it: a test passes a DLG_ number to
// WinLoadDlg, then finds a control in the loaded dialog by its ID_ number, so the resource script
// and the tests must agree on both.
#define DLG_FONT "10.Helv"

#define DLG_PROFILE 1620
#define ID_DIRECTORY 1621

#define DLG_FORM 1700
#define ID_LABEL 1701
#define ID_NAME 1702
#define ID_SUBDIRS 1703
#define ID_ICON 1704
#define ID_NAMEVIEW 1705
#define ID_DETAILS 1706
#define ID_ASCENDING 1707
#define ID_DESCENDING 1708
#define ID_SCROLL 1709
#define ID_HELPBUTTON 998

#define DLG_PAGE 1800
#define ID_ADD 1801

#define DLG_BOOK 1810
#define ID_BOOK 1811
#define ID_SPIN 1812
#define ID_BOOKOK 1813

#define DLG_LISTS 1820
#define ID_LIST 1821
#define ID_CNR 1822

#define DLG_LABELS 1830
#define ID_FINDLABEL 1831
#define ID_FINDCOMBO 1832
#define ID_TITLELABEL 1833
#define ID_TITLEFIELD 1834
#define ID_RATELABEL 1835
#define ID_RATESPIN 1836
#define ID_ABOVELABEL 1837
#define ID_ABOVEFIELD 1838
#define ID_NEXTLABEL 1839
#define ID_NEXTFIELD 1840

#define DLG_HUGE 1850
#define ID_CORNER 1851
