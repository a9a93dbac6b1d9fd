/* A stand-in for the handheld's GL library, used to test how the game binds it: every entry
 * point exists and returns 0 (so eglGetDisplay reports no display). Built a second time with
 * one name renamed away to test a library that lacks an entry point. */
#define STUB(name) long name(void) { return 0; }

STUB(eglGetError) STUB(eglGetConfigs) STUB(eglChooseConfig) STUB(eglCreatePbufferSurface)
STUB(eglDestroySurface) STUB(eglGetProcAddress) STUB(eglGetDisplay) STUB(eglInitialize)
STUB(eglTerminate) STUB(eglCreateContext) STUB(eglCreateWindowSurface) STUB(eglMakeCurrent)
STUB(eglDestroyContext) STUB(eglSwapBuffers) STUB(eglGetConfigAttrib) STUB(eglWaitGL)
STUB(glGetError) STUB(glGetString) STUB(glGetIntegerv) STUB(glClearColorx) STUB(glClearColor)
STUB(glClearDepthx) STUB(glClearDepthf) STUB(glClear) STUB(glDepthMask) STUB(glColor4x)
STUB(glColor4f) STUB(glColor4ub) STUB(glMatrixMode) STUB(glLoadMatrixx) STUB(glPushMatrix)
STUB(glMultMatrixx) STUB(glPopMatrix) STUB(glLoadIdentity) STUB(glTranslatef) STUB(glRotatef)
STUB(glScalef) STUB(glFrustumf) STUB(glLightModelxv) STUB(glLightModelfv) STUB(glLightxv)
STUB(glLightfv) STUB(glEnable) STUB(glDisable) STUB(glFlush) STUB(glCullFace) STUB(glDepthFunc)
STUB(glViewport) STUB(glFrontFace) STUB(glMaterialxv) STUB(glMaterialfv) STUB(glMaterialx)
STUB(glMaterialf) STUB(glBlendFunc) STUB(glAlphaFuncx) STUB(glAlphaFunc) STUB(glPixelStorei)
STUB(glTexParameteri) STUB(glTexImage2D) STUB(glGenTextures) STUB(glDeleteTextures)
STUB(glTexParameteriv) STUB(glActiveTexture) STUB(glBindTexture) STUB(glTexEnvi)
STUB(glClientActiveTexture) STUB(glTexCoordPointer) STUB(glColorPointer) STUB(glNormalPointer)
STUB(glVertexPointer) STUB(glDrawElements) STUB(glEnableClientState) STUB(glDisableClientState)
STUB(glFogf) STUB(glFogfv) STUB(glFogx) STUB(glFogxv) STUB(glGenBuffers) STUB(glBufferData)
STUB(glBindBuffer) STUB(glDeleteBuffers)
