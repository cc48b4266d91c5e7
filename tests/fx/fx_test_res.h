// Resource ids of the framework's tests.
#pragma once

#define IDD_SAMPLE 9100
#define IDC_SAMPLE_NAME 9101
#define IDC_SAMPLE_AGREE 9102
#define IDC_SAMPLE_KIND 9103
#define IDC_SAMPLE_LABEL 9104
#define IDC_SAMPLE_APPLY 9105
#define IDD_SAMPLE_VISIBLE 9110
#define IDS_SAMPLE_GREETING 9200
