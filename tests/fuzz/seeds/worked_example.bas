DECLARE SUB Zeta ()
CLS

SUB Zeta ()
  BEEP ' END SUB comes later
END SUB


FUNCTION Alpha% (x%)
  Alpha% = x%
END FUNCTION
PRINT 1
