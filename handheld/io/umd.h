// The disc drive (UMD) services. The disc is the --disc folder.
#pragma once
#include "handheld/types.h"

constexpr int PSP_UMD_NOT_PRESENT = 0x01;
constexpr int PSP_UMD_PRESENT = 0x02;
constexpr int PSP_UMD_CHANGED = 0x04;
constexpr int PSP_UMD_INITING = 0x08;
constexpr int PSP_UMD_INITED = 0x10;
constexpr int PSP_UMD_READY = 0x20;

constexpr int PSP_UMD_TYPE_GAME = 0x10;
constexpr int PSP_UMD_TYPE_VIDEO = 0x20;
constexpr int PSP_UMD_TYPE_AUDIO = 0x40;

struct pspUmdInfo {
  SceSize size;  // 8
  SceUInt type;
};

int sceUmdActivate(int mode, const char* drive);
int sceUmdDeactivate(int mode, const char* drive);
int sceUmdCheckMedium();
int sceUmdGetDriveStat();
int sceUmdWaitDriveStat(int state);
int sceUmdWaitDriveStatWithTimer(int state, SceUInt timeout);
int sceUmdWaitDriveStatCB(int state, SceUInt timeout);
int sceUmdCancelWaitDriveStat();
int sceUmdGetDiscInfo(pspUmdInfo* info);
int sceUmdGetErrorStat();
// The callback is notified with the drive state bits in arg2 whenever they change.
int sceUmdRegisterUMDCallBack(SceUID callback);
int sceUmdUnRegisterUMDCallBack(SceUID callback);
