#ifndef TANDREL_HOSTS_SCILAB_SCILAB_API_H
#define TANDREL_HOSTS_SCILAB_SCILAB_API_H

// The entries of Scilab 5's gateway interface this gateway uses: its API library, its core
// library and its output library. Names and signatures are Scilab's own; the host process
// (Scilab, or the test stand-in) provides every definition.
//
// Platform note (x86-64 Linux): the entries keep default visibility so that a library built
// with -fvisibility=hidden may still leave them for the host to resolve at load time.

#include <cstddef>

#define SCILAB_API __attribute__((visibility("default")))

extern "C" {

// What every API call that can fail returns. iErr is the API's error number, 0 on success.
struct SciErr {
  int iErr;
  int iMsgCount;
  char* pstMsg[5];
};

// The API context handed to every API call. The gateway allocates it when the host has none
// and names the called script function in its first field.
struct StrCtx {
  char* pstName;
};
extern SCILAB_API StrCtx* pvApiCtx;

// ---- API library

// Pointer to the number of script inputs; the first output position is that number plus 1.
SCILAB_API int* getNbInputArgument(void* _pvCtx);
// Zero when the count of script inputs (outputs) lies outside [_iMin, _iMax].
SCILAB_API int checkInputArgument(void* _pvCtx, int _iMin, int _iMax);
SCILAB_API int checkOutputArgument(void* _pvCtx, int _iMin, int _iMax);
// Pointer to the position that the script receives as output _iVal.
SCILAB_API int* assignOutputVariable(void* _pvCtx, int _iVal);

SCILAB_API SciErr getVarAddressFromPosition(void* _pvCtx, int _iVar, int** _piAddress);
SCILAB_API SciErr getVarType(void* _pvCtx, int* _piAddress, int* _piType);

SCILAB_API int isPointerType(void* _pvCtx, int* _piAddress);
SCILAB_API int isDoubleType(void* _pvCtx, int* _piAddress);
SCILAB_API int isScalar(void* _pvCtx, int* _piAddress);
SCILAB_API int isVarComplex(void* _pvCtx, int* _piAddress);
SCILAB_API int isBooleanType(void* _pvCtx, int* _piAddress);

SCILAB_API int getScalarDouble(void* _pvCtx, int* _piAddress, double* _pdblReal);
SCILAB_API SciErr getPointer(void* _pvCtx, int* _piAddress, void** _pvPtr);
SCILAB_API SciErr getMatrixOfDouble(void* _pvCtx, int* _piAddress, int* _piRows, int* _piCols,
                                    double** _pdblReal);
SCILAB_API SciErr getComplexMatrixOfDouble(void* _pvCtx, int* _piAddress, int* _piRows, int* _piCols,
                                           double** _pdblReal, double** _pdblImg);
SCILAB_API SciErr getMatrixOfInteger32(void* _pvCtx, int* _piAddress, int* _piRows, int* _piCols,
                                       int** _piData32);
SCILAB_API SciErr getMatrixOfBoolean(void* _pvCtx, int* _piAddress, int* _piRows, int* _piCols, int** _piBool);

SCILAB_API SciErr createPointer(void* _pvCtx, int _iVar, void* _pvPtr);
SCILAB_API SciErr allocMatrixOfDouble(void* _pvCtx, int _iVar, int _iRows, int _iCols, double** _pdblReal);
SCILAB_API SciErr allocComplexMatrixOfDouble(void* _pvCtx, int _iVar, int _iRows, int _iCols, double** _pdblReal,
                                             double** _pdblImg);
SCILAB_API SciErr allocMatrixOfInteger32(void* _pvCtx, int _iVar, int _iRows, int _iCols, int** _piData32);
SCILAB_API SciErr allocMatrixOfBoolean(void* _pvCtx, int _iVar, int _iRows, int _iCols, int** _piBool);

SCILAB_API int printError(SciErr* _psciErr, int _iLastMsg);

// ---- core library

// The interpreter's command record. Only the word at byte 32 matters here: the 1-based number
// of the script function being called, within the gateway that serves it.
struct com_record {
  int before_function[8];
  int function_number;
  int after_function[7];
};
static_assert(offsetof(com_record, function_number) == 32, "the host writes the function number at byte 32");
extern SCILAB_API com_record com_;

// A gateway function: no arguments, everything is read through pvApiCtx.
typedef int (*GT)();
// The host's generic caller, which runs a gateway function for a named script function.
typedef int (*Myinterfun)(char*, GT);
struct GenericTable {
  Myinterfun f;
  GT F;
  char* name;
};
SCILAB_API int sci_gateway(char* fname, GT F);

SCILAB_API void* MyHeapAlloc(size_t _iSize, const char* _pstFile, int _iLine);

// ---- output library

SCILAB_API int Scierror(int iv, const char* fmt, ...);
SCILAB_API void sciprint(const char* fmt, ...);

}  // extern "C"

#endif
